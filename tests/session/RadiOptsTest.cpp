// Tests of the radio options store: file layout at its offsets, defaults, start-up search, version and short files.
#include "session/RadiOpts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "foundations/MathStd.h"
#include "foundations/PathUt.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

namespace fs = std::filesystem;

const char *const kContinue = "Program will continue with defaults or alternative file.";

class RadiOptsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    static std::mt19937 seed(std::random_device{}());
    root = fs::temp_directory_path() / ("stelo-radi-" + std::to_string(seed()));
    fs::create_directories(root / "pgm");
    fs::create_directories(root / "data");
    named(store);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  std::string pgmDir() const { return ProgramPath((root / "pgm").string()); }
  std::string dataDir() const { return ProgramPath((root / "data").string()); }
  fs::path dataFile() const { return root / "data" / "OBZ_RADI.INI"; }
  fs::path pgmFile() const { return root / "pgm" / "OBZ_RADI.INI"; }

  // Names and directories as Init gives them, without reading anything.
  void named(RadiOptsObj &s) {
    s.Opts().ExpectedVersion = "1.500";
    s.Opts().OptsFileName = "OBZ_RADI.INI";
    s.Opts().BakFileName = "OBZ_RADI.BAK";
    s.Opts().PgmDir = pgmDir();
    s.Opts().DataDir = dataDir();
  }
  RadiOptsRec defaults() {
    ScriptedPrompter quiet;
    RadiOptsObj s(quiet);
    named(s);
    s.SetDefaults();
    return s.Opts();
  }
  // A record whose every stored field differs from the defaults.
  RadiOptsRec changed() {
    RadiOptsRec r = defaults();
    r.ViewBmp = "VIEW.BMP";
    r.OnHlp = "ONHELP.HLP";
    r.MnHlp = "MAIN.LST";
    r.AnalHlp = "ANAL.LST";
    r.PLstHlp = "PLST.LST";
    r.UsrHlp = "USER.HLP";
    r.Rmdr = "REMIND.TXT";
    r.PlsrData = "PSR.DAT";
    r.SiteName = "Parkes, NSW";
    r.SiteLong = 148.2635L * DegToRad;
    r.SiteLat = -32.9984L * DegToRad;
    r.SiteAlt = 415.0f;
    r.HorzLimit = 30.5L * DegToRad;
    r.Aperture = 64;
    r.SlwTmr = 75;
    r.SyncFctr = 0.92f;
    r.SampleRate = 11025;
    r.GainFctr = 2.5f;
    r.NoiseBase = 9;
    r.BeamWidth = 0.25f;
    r.DetTemp = 35.5f;
    r.UtLt = -10.0f;
    r.ScopeType = 2;
    r.IDMode = 0;
    r.LimitSlew = true;
    r.MaxSlewRate = 4;
    r.PlsrPlot = r.HtObjFl = r.HLPos = r.TestMode = r.AccessPlsr = true;
    r.Sound = false;
    return r;
  }
  static void writeBytes(const fs::path &p, const std::string &bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string readBytes(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root;
  ScriptedPrompter prompter;
  RadiOptsObj store{prompter};
};

// ---- the file layout, checked against bytes put together by hand ----

// A file image built field by field at the documented offsets, without the store's writer.
struct HandMadeFile {
  std::string bytes = std::string(kRadiOptsFileSize, '\0');
  void str(size_t at, const std::string &text) {
    bytes[at] = static_cast<char>(text.size());
    bytes.replace(at + 1, text.size(), text);
  }
  void le(size_t at, uint64_t value, size_t n) {
    for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  void single(size_t at, float v) { le(at, std::bit_cast<uint32_t>(v), 4); }
  // 80-bit extended: significand with explicit integer bit, then sign and 15-bit exponent.
  void extended(size_t at, bool negative, uint16_t exponent, uint64_t significand) {
    le(at, significand, 8);
    le(at + 8, (negative ? 0x8000u : 0u) | exponent, 2);
  }
};

HandMadeFile sampleFile() {
  HandMadeFile f;
  const std::pair<size_t, const char *> names[] = {
      {0, "1.500"},          {72, "RADIO2.BMP"},    {144, "ONHLP.HLP"}, {216, "MNHLP.LST"}, {288, "ANALHLP.LST"},
      {360, "PLSTHLP.LST"},  {432, "USRHLP.HLP"},   {504, "RMDR.PLS"},  {576, "PSRCAT.DAT"}};
  for (auto [at, text] : names) f.str(at, text);
  f.str(648, std::string(250, 'S') + "xy!");   // counted up to 253 of 255 characters
  f.extended(904, true, 0x3FFF, 0xC000000000000000ull);  // -1.5
  f.extended(914, false, 0x3FFE, 0x8000000000000000ull); // 0.5
  f.single(924, 1234.5f);
  f.extended(928, false, 0x3FFD, 0x8000000000000000ull); // 0.25
  f.le(938, 305, 4);
  f.le(942, static_cast<uint32_t>(-7), 4);
  f.single(946, 0.5f);
  f.le(950, 0xAC44 /* 44100 as uint16: -21436 as int16 */, 2);
  f.single(952, 3.25f);
  f.le(956, 0x01020304, 4);
  f.single(960, 1.75f);
  f.single(964, 12.5f);
  f.single(968, -8.0f);
  const uint8_t tail[10] = {2, 0, 1, 4, 1, 0, 1, 0, 1, 1};
  std::memcpy(&f.bytes[972], tail, 10);
  return f;
}

TEST_F(RadiOptsFixture, HandMadeFileReadsAtTheDocumentedOffsets) {
  const HandMadeFile f = sampleFile();
  writeBytes(dataFile(), f.bytes);
  ASSERT_TRUE(store.ReadFile(dataDir() + "OBZ_RADI.INI"));
  EXPECT_TRUE(prompter.empty());
  const RadiOptsRec &o = store.Opts();
  EXPECT_EQ(o.StoredVersion, "1.500");
  EXPECT_EQ(o.ViewBmp, "RADIO2.BMP");
  EXPECT_EQ(o.OnHlp, "ONHLP.HLP");
  EXPECT_EQ(o.MnHlp, "MNHLP.LST");
  EXPECT_EQ(o.AnalHlp, "ANALHLP.LST");
  EXPECT_EQ(o.PLstHlp, "PLSTHLP.LST");
  EXPECT_EQ(o.UsrHlp, "USRHLP.HLP");
  EXPECT_EQ(o.Rmdr, "RMDR.PLS");
  EXPECT_EQ(o.PlsrData, "PSRCAT.DAT");
  EXPECT_EQ(o.SiteName, std::string(250, 'S') + "xy!");
  EXPECT_EQ(o.SiteLong, -1.5L);
  EXPECT_EQ(o.SiteLat, 0.5L);
  EXPECT_EQ(o.SiteAlt, 1234.5f);
  EXPECT_EQ(o.HorzLimit, 0.25L);
  EXPECT_EQ(o.Aperture, 305);
  EXPECT_EQ(o.SlwTmr, -7);
  EXPECT_EQ(o.SyncFctr, 0.5f);
  EXPECT_EQ(o.SampleRate, -21436);
  EXPECT_EQ(o.GainFctr, 3.25f);
  EXPECT_EQ(o.NoiseBase, 0x01020304);
  EXPECT_EQ(o.BeamWidth, 1.75f);
  EXPECT_EQ(o.DetTemp, 12.5f);
  EXPECT_EQ(o.UtLt, -8.0f);
  EXPECT_EQ(o.ScopeType, 2);
  EXPECT_EQ(o.IDMode, 0);
  EXPECT_TRUE(o.LimitSlew);
  EXPECT_EQ(o.MaxSlewRate, 4);
  const bool flags[] = {o.PlsrPlot, o.HtObjFl, o.HLPos, o.Sound, o.TestMode, o.AccessPlsr};
  const bool expected[] = {true, false, true, false, true, true};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(flags[i], expected[i]) << "byte " << 976 + i;

  // Written back, the record gives the very same bytes.
  EXPECT_EQ(RadiOptsFileBytes(o), f.bytes);
}

TEST_F(RadiOptsFixture, BytesAfterTheCountedCharactersAreIgnoredAndLongTextsCut) {
  HandMadeFile f = sampleFile();
  std::memset(&f.bytes[72 + 1 + 10], 'Z', 61); // junk after "RADIO2.BMP"
  writeBytes(dataFile(), f.bytes);
  ASSERT_TRUE(store.ReadFile(dataDir() + "OBZ_RADI.INI"));
  EXPECT_EQ(store.Opts().ViewBmp, "RADIO2.BMP");

  RadiOptsRec r = defaults();
  r.Rmdr = std::string(80, 'r');
  r.SiteName = std::string(300, 'n');
  const std::string bytes = RadiOptsFileBytes(r);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kRadiOptsFileSize));
  EXPECT_EQ(static_cast<uint8_t>(bytes[504]), 71);
  EXPECT_EQ(static_cast<uint8_t>(bytes[648]), 255);
  RadiOptsRec back = defaults();
  ReadRadiOptsFields(bytes, back);
  EXPECT_EQ(back.Rmdr, std::string(71, 'r'));
  EXPECT_EQ(back.SiteName, std::string(255, 'n'));
}

// ---- defaults and start-up ----

TEST_F(RadiOptsFixture, NoFileAnywhereGivesEveryDefault) {
  RadiOptsObj s(prompter);
  EXPECT_FALSE(s.Init("OBZ_RADI.INI", pgmDir(), "1.500", dataDir()));
  EXPECT_TRUE(prompter.empty());
  const RadiOptsRec &o = s.Opts();
  EXPECT_EQ(o.ExpectedVersion, "1.500");
  EXPECT_EQ(o.OptsFileName, "OBZ_RADI.INI");
  EXPECT_EQ(o.BakFileName, "OBZ_RADI.BAK");
  EXPECT_EQ(o.StoredVersion, "1.500");
  EXPECT_EQ(o.PgmDir, pgmDir());
  EXPECT_EQ(o.DataDir, dataDir());
  EXPECT_EQ(o.UserDir, "");
  EXPECT_EQ(o.HtLst, "");

  EXPECT_EQ(o.ViewBmp, "RADIOTEL.BMP");
  EXPECT_EQ(o.OnHlp, "");
  EXPECT_EQ(o.MnHlp, "PULSRHLP.LST");
  EXPECT_EQ(o.AnalHlp, "PLSANHLP.LST");
  EXPECT_EQ(o.PLstHlp, "PLSLSHLP.LST");
  EXPECT_EQ(o.UsrHlp, "");
  EXPECT_EQ(o.Rmdr, "REMINDER.PLS");
  EXPECT_EQ(o.PlsrData, "PULSARS.DAT");
  EXPECT_EQ(o.SiteName, "NRAO - Greenbank, WV");
  EXPECT_NEAR(static_cast<double>(o.SiteLong), -79.84167 * M_PI / 180, 1e-15);
  EXPECT_NEAR(static_cast<double>(o.SiteLat), 38.43 * M_PI / 180, 1e-15);
  EXPECT_EQ(o.SiteAlt, 836.0f);
  EXPECT_NEAR(static_cast<double>(o.HorzLimit), 10 * M_PI / 180, 1e-15);
  EXPECT_EQ(o.Aperture, 100);
  EXPECT_EQ(o.SlwTmr, 50);
  EXPECT_EQ(o.SyncFctr, 0.765f);
  EXPECT_EQ(o.SampleRate, 5512);
  EXPECT_EQ(o.GainFctr, 1.0f);
  EXPECT_EQ(o.NoiseBase, 5);
  EXPECT_EQ(o.BeamWidth, 0.0f);
  EXPECT_EQ(o.DetTemp, 50.0f);
  EXPECT_EQ(o.UtLt, 5.0f);
  EXPECT_EQ(o.ScopeType, 0);
  EXPECT_EQ(o.IDMode, 1);
  EXPECT_EQ(o.MaxSlewRate, 5);
  const bool flags[] = {o.LimitSlew, o.PlsrPlot, o.HtObjFl, o.HLPos, o.Sound, o.TestMode, o.AccessPlsr};
  const bool expected[] = {false, false, false, false, true, false, false};
  for (size_t i = 0; i < std::size(flags); ++i) EXPECT_EQ(flags[i], expected[i]) << "flag " << i;
}

TEST_F(RadiOptsFixture, SetDefaultsRestoresEveryStoredFieldButKeepsNamesAndHotList) {
  RadiOptsRec r = changed();
  r.HtLst = "Pulsars.HTL";
  store.Opts() = r;
  store.SetDefaults();
  RadiOptsRec expected = defaults();
  expected.HtLst = "Pulsars.HTL";
  EXPECT_EQ(store.Opts(), expected);
  EXPECT_EQ(RadiOptsFileBytes(store.Opts()), RadiOptsFileBytes(defaults()));
}

TEST_F(RadiOptsFixture, StartUpReadsDataDirThenProgramDirThenDefaults) {
  RadiOptsRec fromData = changed(), fromPgm = changed();
  fromData.SiteName = "data";
  fromPgm.SiteName = "program";
  struct Case {
    const char *name;
    bool inData, inPgm;
    const char *site;
  };
  const Case cases[] = {{"both", true, true, "data"},
                        {"program only", false, true, "program"},
                        {"neither", false, false, "NRAO - Greenbank, WV"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dataFile());
    fs::remove(pgmFile());
    if (c.inData) writeBytes(dataFile(), RadiOptsFileBytes(fromData));
    if (c.inPgm) writeBytes(pgmFile(), RadiOptsFileBytes(fromPgm));
    RadiOptsObj s(prompter);
    EXPECT_EQ(s.Init("OBZ_RADI.INI", pgmDir(), "1.500", dataDir()), c.inData || c.inPgm);
    EXPECT_EQ(s.Opts().SiteName, c.site);
    EXPECT_EQ(s.Opts().PgmDir, pgmDir());
    EXPECT_EQ(s.Opts().DataDir, dataDir());
    EXPECT_TRUE(prompter.empty());
  }
}

// ---- rejected files ----

TEST_F(RadiOptsFixture, VersionIsComparedToTwoDecimals) {
  struct Case {
    const char *version;
    bool accepted;
  };
  const Case cases[] = {{"1.500", true}, {"1.50", true},  {"1.509", true}, {"1.51", false},
                        {"1.4", false},  {"2.500", false}, {"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    prompter.clear();
    RadiOptsRec r = changed();
    r.StoredVersion = c.version;
    writeBytes(dataFile(), RadiOptsFileBytes(r));
    EXPECT_EQ(store.ReadFile(dataDir() + "OBZ_RADI.INI"), c.accepted);
    EXPECT_EQ(fs::exists(dataFile()), c.accepted);
    EXPECT_EQ(fs::exists(root / "data" / "OBZ_RADI.BAD"), !c.accepted);
    EXPECT_EQ(prompter.empty(), c.accepted);
    fs::remove(root / "data" / "OBZ_RADI.BAD");
  }
}

TEST_F(RadiOptsFixture, ObsoleteFileIsReportedKeptAsideAndDefaultsFollow) {
  RadiOptsRec old = changed();
  old.StoredVersion = "1.4";
  writeBytes(dataFile(), RadiOptsFileBytes(old));
  RadiOptsObj s(prompter);
  EXPECT_FALSE(s.Init("OBZ_RADI.INI", pgmDir(), "1.500", dataDir()));
  ASSERT_EQ(prompter.shown().size(), 1u);
  EXPECT_EQ(prompter.last().caption, "Version Error");
  EXPECT_EQ(prompter.last().text, "Options File " + dataDir() + "OBZ_RADI.INI is obsolete.\r\n" + kContinue +
                                      "\r\n\r\nThe old file was kept as " + dataDir() + "OBZ_RADI.BAD.");
  EXPECT_EQ(prompter.last().icon, Icon::Information);
  EXPECT_FALSE(fs::exists(dataFile()));
  EXPECT_EQ(readBytes(root / "data" / "OBZ_RADI.BAD"), RadiOptsFileBytes(old));
  EXPECT_EQ(s.Opts(), defaults());
}

TEST_F(RadiOptsFixture, ObsoleteDataFileGivesWayToTheProgramDirectoryFile) {
  RadiOptsRec old = changed(), good = changed();
  old.StoredVersion = "1.4";
  good.SiteName = "program";
  writeBytes(dataFile(), RadiOptsFileBytes(old));
  writeBytes(pgmFile(), RadiOptsFileBytes(good));
  RadiOptsObj s(prompter);
  EXPECT_TRUE(s.Init("OBZ_RADI.INI", pgmDir(), "1.500", dataDir()));
  EXPECT_EQ(prompter.shown().size(), 1u);
  EXPECT_EQ(s.Opts().SiteName, "program");
  EXPECT_TRUE(fs::exists(pgmFile()));
}

TEST_F(RadiOptsFixture, UnreadableVersionIsReportedAsObsolete) {
  for (size_t length : {0u, 6u, 71u}) {
    SCOPED_TRACE(length);
    prompter.clear();
    writeBytes(dataFile(), RadiOptsFileBytes(changed()).substr(0, length));
    EXPECT_FALSE(store.ReadFile(dataDir() + "OBZ_RADI.INI"));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.last().caption, "Version Error");
    EXPECT_FALSE(fs::exists(dataFile()));
    EXPECT_EQ(readBytes(root / "data" / "OBZ_RADI.BAD"), RadiOptsFileBytes(changed()).substr(0, length));
    fs::remove(root / "data" / "OBZ_RADI.BAD");
  }
}

TEST_F(RadiOptsFixture, ShortFileIsReportedKeptAsideAndLeavesTheRecordAlone) {
  const RadiOptsRec before = defaults();
  for (size_t length : {72u, 500u, 981u}) {
    SCOPED_TRACE(length);
    prompter.clear();
    store.Opts() = before;
    writeBytes(dataFile(), RadiOptsFileBytes(changed()).substr(0, length));
    EXPECT_FALSE(store.ReadFile(dataDir() + "OBZ_RADI.INI"));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.last().caption, "File Error");
    EXPECT_TRUE(prompter.last().text.starts_with("Options File " + dataDir() + "OBZ_RADI.INI is Invalid.\r\n" +
                                                 kContinue))
        << prompter.last().text;
    EXPECT_TRUE(prompter.last().text.ends_with("\r\n\r\nThe old file was kept as " + dataDir() + "OBZ_RADI.BAD."))
        << prompter.last().text;
    EXPECT_EQ(prompter.last().icon, Icon::Information);
    EXPECT_FALSE(fs::exists(dataFile()));
    EXPECT_EQ(readBytes(root / "data" / "OBZ_RADI.BAD"), RadiOptsFileBytes(changed()).substr(0, length));
    fs::remove(root / "data" / "OBZ_RADI.BAD");
    EXPECT_EQ(store.Opts(), before); // nothing half-read
  }

  // At start-up the program directory's file, then the defaults, follow.
  writeBytes(dataFile(), RadiOptsFileBytes(changed()).substr(0, 500));
  RadiOptsObj s(prompter);
  EXPECT_FALSE(s.Init("OBZ_RADI.INI", pgmDir(), "1.500", dataDir()));
  EXPECT_EQ(s.Opts(), defaults());
}

TEST_F(RadiOptsFixture, DataAfterTheLastFieldIsNotChecked) {
  writeBytes(dataFile(), RadiOptsFileBytes(changed()) + "trailing bytes");
  EXPECT_TRUE(store.ReadFile(dataDir() + "OBZ_RADI.INI"));
  EXPECT_TRUE(prompter.empty());
  EXPECT_EQ(RadiOptsFileBytes(store.Opts()), RadiOptsFileBytes(changed()));
}

TEST_F(RadiOptsFixture, MissingFileIsSilent) {
  const RadiOptsRec before = store.Opts();
  EXPECT_FALSE(store.ReadFile(dataDir() + "OBZ_RADI.INI"));
  EXPECT_FALSE(store.ReadFile(dataDir()));
  EXPECT_TRUE(prompter.empty());
  EXPECT_EQ(store.Opts(), before);
}

// ---- saving ----

TEST_F(RadiOptsFixture, WriteThenReadRoundTripsAndKeepsTheBackup) {
  store.Opts() = changed();
  store.Opts().HtLst = "Typed.HTL"; // not a stored field
  ASSERT_TRUE(store.WriteFile(dataDir()));
  const std::string first = readBytes(dataFile());
  EXPECT_EQ(first.size(), static_cast<size_t>(kRadiOptsFileSize));
  EXPECT_EQ(first.find("Typed.HTL"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "data" / "OBZ_RADI.BAK")); // nothing to back up yet

  RadiOptsObj other(prompter);
  named(other);
  other.SetDefaults();
  ASSERT_TRUE(other.ReadFile(dataDir() + "OBZ_RADI.INI"));
  RadiOptsRec expected = changed();
  EXPECT_EQ(other.Opts(), expected); // HtLst stays as it was in memory: empty
  EXPECT_EQ(store.Opts().HtLst, "Typed.HTL");

  store.Opts().Aperture = 305;
  ASSERT_TRUE(store.WriteFile(dataDir()));
  EXPECT_EQ(readBytes(root / "data" / "OBZ_RADI.BAK"), first);
  const std::string second = readBytes(dataFile());
  EXPECT_EQ(second.size(), static_cast<size_t>(kRadiOptsFileSize));
  EXPECT_EQ(second.substr(938, 4), std::string("\x31\x01\x00\x00", 4));
  EXPECT_TRUE(prompter.empty());

  // No temporary files are left beside them.
  size_t files = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(root / "data")) ++files;
  EXPECT_EQ(files, 2u);
}

TEST_F(RadiOptsFixture, UncreatableFileGivesFalseWithoutAMessage) {
  store.Opts() = changed();
  const RadiOptsRec before = store.Opts();
  EXPECT_FALSE(store.WriteFile(ProgramPath((root / "no" / "such").string())));
  writeBytes(root / "plain", "x"); // a file where a directory should be
  EXPECT_FALSE(store.WriteFile(ProgramPath((root / "plain").string())));
  EXPECT_TRUE(prompter.empty());
  EXPECT_EQ(store.Opts(), before);
}

class HookedStore : public RadiOptsObj {
public:
  using RadiOptsObj::RadiOptsObj;
  int reads = 0, closes = 0;

protected:
  void AfterRead() override { ++reads; }
  void BeforeClose() override { ++closes; }
};

TEST_F(RadiOptsFixture, HooksRunAfterAGoodReadAndBeforeClosingAWrite) {
  HookedStore s(prompter);
  named(s);
  s.SetDefaults();
  ASSERT_TRUE(s.WriteFile(dataDir()));
  EXPECT_EQ(s.closes, 1);
  ASSERT_TRUE(s.ReadFile(dataDir() + "OBZ_RADI.INI"));
  EXPECT_EQ(s.reads, 1);
  writeBytes(dataFile(), RadiOptsFileBytes(s.Opts()).substr(0, 500));
  EXPECT_FALSE(s.ReadFile(dataDir() + "OBZ_RADI.INI"));
  EXPECT_EQ(s.reads, 1);
}

} // namespace
} // namespace stelo
