// The radio options record, its binary file "OBZ_RADI.INI" and the store that reads and writes it.
#include "session/RadiOpts.h"

#include "session/Options.h"

#include "foundations/BinaryIO.h"
#include "foundations/MathStd.h"
#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "ui/Prompter.h"

#include <array>

namespace stelo {

namespace {

constexpr size_t kNameLen = 71, kPathLen = 255;

// The version and 8 names of 72 bytes, the site name, 3 extended, 6 singles, 3 int32, 1 int16, 10 bytes.
static_assert(kRadiOptsFileSize == 9 * (kNameLen + 1) + (kPathLen + 1) + 3 * kExtendedSize + 6 * 4 + 3 * 4 + 2 + 10);

// The string[71] names after the version, in file order.
template <class Rec> auto nameFields(Rec &o) {
  return std::array{&o.ViewBmp, &o.OnHlp, &o.MnHlp, &o.AnalHlp, &o.PLstHlp, &o.UsrHlp, &o.Rmdr, &o.PlsrData};
}

// The one-byte fields at the end, in file order.
template <class Rec> auto flagFields(Rec &o) {
  return std::array{&o.PlsrPlot, &o.HtObjFl, &o.HLPos, &o.Sound, &o.TestMode, &o.AccessPlsr};
}

// Every field after the version, in file order.
void readRemainingFields(ByteReader &r, RadiOptsRec &o) {
  for (std::string *s : nameFields(o)) *s = r.strN(kNameLen);
  o.SiteName = r.strN(kPathLen);
  o.SiteLong = r.f80();
  o.SiteLat = r.f80();
  o.SiteAlt = r.f32();
  o.HorzLimit = r.f80();
  o.Aperture = r.i32();
  o.SlwTmr = r.i32();
  o.SyncFctr = r.f32();
  o.SampleRate = r.i16();
  o.GainFctr = r.f32();
  o.NoiseBase = r.i32();
  o.BeamWidth = r.f32();
  o.DetTemp = r.f32();
  o.UtLt = r.f32();
  o.ScopeType = r.u8();
  o.IDMode = r.u8();
  o.LimitSlew = r.boolean();
  o.MaxSlewRate = r.u8();
  for (bool *b : flagFields(o)) *b = r.boolean();
}

} // namespace

std::string RadiOptsFileBytes(const RadiOptsRec &o) {
  std::string bytes;
  bytes.reserve(kRadiOptsFileSize);
  ByteWriter w(bytes);
  w.strN(o.StoredVersion, kNameLen);
  for (const std::string *s : nameFields(o)) w.strN(*s, kNameLen);
  w.strN(o.SiteName, kPathLen);
  w.f80(o.SiteLong).f80(o.SiteLat).f32(o.SiteAlt).f80(o.HorzLimit);
  w.i32(o.Aperture).i32(o.SlwTmr).f32(o.SyncFctr).i16(o.SampleRate).f32(o.GainFctr).i32(o.NoiseBase);
  w.f32(o.BeamWidth).f32(o.DetTemp).f32(o.UtLt);
  w.u8(o.ScopeType).u8(o.IDMode).boolean(o.LimitSlew).u8(o.MaxSlewRate);
  for (const bool *b : flagFields(o)) w.boolean(*b);
  return bytes;
}

void ReadRadiOptsFields(const std::string &bytes, RadiOptsRec &rec) {
  ByteReader r(bytes);
  rec.StoredVersion = r.strN(kNameLen);
  readRemainingFields(r, rec);
}

// ---- RadiOptsObj ----

RadiOptsObj::RadiOptsObj(Prompter &prompter) : prompter_(prompter) {}

bool RadiOptsObj::Init(const std::string &fileName, const std::string &pgmDir, const std::string &version,
                       const std::string &dataDir, const std::string &defaultsDir) {
  RadiOptsRec &o = rec_;
  o.ExpectedVersion = version;
  o.OptsFileName = fileName;
  o.BakFileName = ChangeFileExt(fileName, ".BAK");
  o.PgmDir = pgmDir;
  o.DataDir = dataDir;
  o.UserDir.clear();

  // The data directory's file, the defaults for all users, the program directory's file, or the defaults.
  if (ReadFile(o.DataDir + o.OptsFileName)) return true;
  if (!defaultsDir.empty() && defaultsDir != o.DataDir && defaultsDir != o.PgmDir &&
      ReadFile(defaultsDir + o.OptsFileName))
    return true;
  if (o.DataDir != o.PgmDir && ReadFile(o.PgmDir + o.OptsFileName)) return true;
  SetDefaults();
  return false;
}

void RadiOptsObj::SetDefaults() {
  RadiOptsRec &o = rec_;
  o.StoredVersion = o.ExpectedVersion.empty() ? "1.500" : o.ExpectedVersion;
  o.ViewBmp = "RADIOTEL.BMP";
  o.OnHlp.clear();
  o.MnHlp = "PULSRHLP.LST";
  o.AnalHlp = "PLSANHLP.LST";
  o.PLstHlp = "PLSLSHLP.LST";
  o.UsrHlp.clear();
  o.Rmdr = "REMINDER.PLS";
  o.PlsrData = "PULSARS.DAT";
  o.SiteName = "NRAO - Greenbank, WV";
  o.SiteLong = -79.84167L * DegToRad;
  o.SiteLat = 38.43L * DegToRad;
  o.SiteAlt = 836.0f;
  o.HorzLimit = 10.0L * DegToRad;
  o.Aperture = 100;
  o.SlwTmr = 50;
  // The sound timing of this platform needs no allowance for older systems: one factor everywhere.
  o.SyncFctr = 0.765f;
  o.SampleRate = 5512;
  o.GainFctr = 1.0f;
  o.NoiseBase = 5;
  o.BeamWidth = 0.0f;
  o.DetTemp = 50.0f;
  o.UtLt = 5.0f;
  o.ScopeType = 0;
  o.IDMode = 1;
  o.LimitSlew = false;
  o.MaxSlewRate = 5;
  o.PlsrPlot = false;
  o.HtObjFl = false;
  o.HLPos = false;
  o.Sound = true;
  o.TestMode = false;
  o.AccessPlsr = false;
}

bool RadiOptsObj::ReadFile(const std::string &path) {
  if (!FileExists(path)) return false;
  std::string bytes;
  if (ReadFileBytes(path, bytes) != 0) return false;

  // Everything is read into a copy: a bad file never leaves a half-changed record.
  RadiOptsRec next = rec_;
  ByteReader r(bytes);
  bool versionOk = false;
  try {
    next.StoredVersion = r.strN(kNameLen);
    versionOk = VersionsMatch(next.ExpectedVersion, next.StoredVersion);
  } catch (const EInOutError &) {
    versionOk = false;
  }
  if (!versionOk) {
    ReportObsoleteOptionsFile(prompter_, path, SetAsideOptionsFile(path));
    return false;
  }
  try {
    readRemainingFields(r, next);
  } catch (const EInOutError &e) {
    ReportInvalidOptionsFile(prompter_, path, e.what(), SetAsideOptionsFile(path));
    return false;
  }
  rec_ = std::move(next);
  AfterRead();
  return true;
}

bool RadiOptsObj::WriteFile(const std::string &dir) {
  const RadiOptsRec &o = rec_;
  const std::string path = dir + o.OptsFileName;
  LastWriteFile.clear();
  LastWriteResult = 0;
  auto failure = [this](const std::string &file, int code) {
    LastWriteFile = file;
    LastWriteResult = code;
    return false;
  };
  // Without its backup the old file is not replaced.
  if (FileExists(path)) {
    int code = 0;
    if (!CopyFileBytes(path, dir + o.BakFileName, &code)) return failure(dir + o.BakFileName, code);
  }
  const std::string bytes = RadiOptsFileBytes(o);
  BeforeClose();
  // The new file replaces the old one only when it is completely written.
  if (const int code = WriteFileAtomically(path, bytes); code != 0) return failure(path, code);
  return true;
}

} // namespace stelo
