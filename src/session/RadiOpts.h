// The radio options record, its binary file "OBZ_RADI.INI" and the store that reads and writes it.
#pragma once

#include <cstdint>
#include <string>

namespace stelo {

class Prompter;

// Size of the radio options file, in bytes.
inline constexpr int kRadiOptsFileSize = 982;

// Every tunable of the radio telescope side. Strings hold at most the length noted (string[N]);
// longer texts are cut when written. Directories end in "\" (the program's own path form).
struct RadiOptsRec {
  // Not stored in the file.
  std::string ExpectedVersion; // string[71]
  std::string OptsFileName;    // string[71]
  std::string BakFileName;     // string[71]
  // Stored (first field of the file).
  std::string StoredVersion;   // string[71]
  // Not stored.
  std::string PgmDir;          // string[255]
  std::string DataDir;         // string[255]
  std::string UserDir;         // string[255]
  // Stored string[71] names.
  std::string ViewBmp, OnHlp, MnHlp, AnalHlp, PLstHlp, UsrHlp, Rmdr, PlsrData;
  // Hot list of the radio panel: never stored.
  std::string HtLst;
  // Stored site, antenna and receiver parameters.
  std::string SiteName;       // string[255]; at most 40 characters are used
  long double SiteLong = 0;   // radians, east positive
  long double SiteLat = 0;    // radians
  float SiteAlt = 0;          // m
  long double HorzLimit = 0;  // radians
  int32_t Aperture = 0;       // m
  int32_t SlwTmr = 0;         // arc seconds
  float SyncFctr = 0;         // at most 1
  int16_t SampleRate = 0;     // Hz
  float GainFctr = 0;
  int32_t NoiseBase = 0;
  float BeamWidth = 0;        // degrees; 0 = computed half-power beam width
  float DetTemp = 0;          // K
  float UtLt = 0;             // UT minus local standard time, hours
  uint8_t ScopeType = 0;      // 0 fully steerable, 1 transit only, 2 Arecibo (near zenith)
  uint8_t IDMode = 1;         // pulsar identification: 0 none, 1 B1950 name, 2 J2000 name
  bool LimitSlew = false;
  uint8_t MaxSlewRate = 5;
  bool PlsrPlot = false, HtObjFl = false, HLPos = false, Sound = true, TestMode = false, AccessPlsr = false;

  bool operator==(const RadiOptsRec &) const = default;
};

// The radio options store: the record, where it came from and how it is saved.
// Every message goes through the Prompter.
class RadiOptsObj {
public:
  explicit RadiOptsObj(Prompter &prompter);
  virtual ~RadiOptsObj() = default;

  // Sets the names and the two directories, then loads the data directory's file, the file of the
  // defaults for all users (defaultsDir; empty: none besides the program directory), the program
  // directory's file or the defaults. True when a file was read.
  bool Init(const std::string &fileName, const std::string &pgmDir, const std::string &version,
            const std::string &dataDir, const std::string &defaultsDir = {});
  // Every stored field and StoredVersion to its default; names, directories and HtLst stay.
  void SetDefaults();
  // Loads the file at path (the program's path form). False without a message when the file is missing
  // or cannot be opened; false after a message, with the file deleted, when it is obsolete or short.
  // The record changes only when the whole file was read.
  bool ReadFile(const std::string &path);
  // Saves into dir (ending in "\"), after copying an existing file to the ".BAK" name.
  // False without a message when the file cannot be written (LastWriteFile and LastWriteResult then
  // tell the caller which file failed and why); the record is never changed.
  bool WriteFile(const std::string &dir);
  std::string LastWriteFile;
  int LastWriteResult = 0;

  RadiOptsRec &Opts() { return rec_; }
  const RadiOptsRec &Opts() const { return rec_; }
  Prompter &prompter() { return prompter_; }

protected:
  virtual void AfterRead() {}
  virtual void BeforeClose() {}

private:
  Prompter &prompter_;
  RadiOptsRec rec_;
};

// The persistent fields of a record as the exact bytes of the radio options file (kRadiOptsFileSize bytes).
std::string RadiOptsFileBytes(const RadiOptsRec &rec);
// Loads the persistent fields, version first, from the bytes of a radio options file into rec;
// throws EReadError when the bytes end early (rec may then be partly changed). Bytes after the
// last field are ignored.
void ReadRadiOptsFields(const std::string &bytes, RadiOptsRec &rec);

} // namespace stelo
