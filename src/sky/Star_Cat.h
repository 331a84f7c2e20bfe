// The star catalogue: zone table, record codecs of the regions table and zone files, and the star fields of the instrument and finder catalogues.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundations/Extended.h"

namespace stelo {

class Prompter;
class ExtObjBmp;      // a galaxy picture of the extended-object list
struct VarStarCatRec; // the variable-star catalogue record behind a variable star

// ---------------------------------------------------------------------------------------------
// Zone table and record layouts

inline constexpr int kRegionCount = 9537;   // GSC regions 1..9537; REGIONS.BIN holds record 0 too
inline constexpr int kRegionRecSize = 36;   // REGIONS.BIN record
inline constexpr int kStarZoneRecSize = 27; // zone file record
inline constexpr int kZoneCount = 24;
inline constexpr int kMaxFieldRegions = 100;

// One declination zone: its name (also the zone file's name without ".DAT") and its last region.
struct ZoneInfo {
  const char *name;
  int lastRegion;
};

// k = 1..24 is kZoneTable[k - 1]; zone k holds regions kZoneTable[k - 2].lastRegion + 1 .. its lastRegion.
inline constexpr std::array<ZoneInfo, kZoneCount> kZoneTable{{
    {"N0000", 593},  {"N0730", 1177}, {"N1500", 1728}, {"N2230", 2258}, {"N3000", 2780}, {"N3730", 3245},
    {"N4500", 3651}, {"N5230", 4013}, {"N6000", 4293}, {"N6730", 4491}, {"N7500", 4614}, {"N8230", 4662},
    {"S0000", 5259}, {"S0730", 5837}, {"S1500", 6411}, {"S2230", 6988}, {"S3000", 7522}, {"S3730", 8021},
    {"S4500", 8463}, {"S5230", 8839}, {"S6000", 9133}, {"S6730", 9345}, {"S7500", 9489}, {"S8230", 9537},
}};

// The zone (1-based k) of a region: the first k whose last region is >= region; 0 outside 1..9537.
int ZoneOfRegion(int region);
// The zone k (1..24) of a zone name such as "N4500" (case-insensitive); 0 when there is none.
int ZoneOfName(const std::string &name);
// The zone file of zone k relative to a catalogue directory: "GSC\N0000.DAT".
std::string ZoneFileName(int zone);
// The regions table relative to the instrument catalogue directory.
inline constexpr const char *kRegionsTableName = "TABLES\\REGIONS.BIN";

// REGIONS.BIN record: the right ascension (hours) and declination (degrees) bounds of one region.
struct RegionRec {
  double loRA = 0, hiRA = 0, loDec = 0, hiDec = 0;
};

// Appends the 36-byte record (the 4 unused bytes are zero).
void WriteRegionRec(std::string &out, const RegionRec &rec);
// Decodes a record from kRegionRecSize bytes.
RegionRec ReadRegionRec(const uint8_t *bytes);

// Zone file record flag bits.
inline constexpr uint8_t kFlagSpTypeAssigned = 1;   // spectral type assigned, not measured
inline constexpr uint8_t kFlagLumClassAssigned = 2; // luminosity class assigned
inline constexpr uint8_t kFlagBVAssigned = 4;       // B-V assigned from the spectral type
inline constexpr uint8_t kFlagUBAssigned = 8;       // U-B assigned from the spectral type

// Zone file record: ra x 1e7 hours, dec x 1e5 degrees, SpectralTypeCode (0 none), V, B-V, U-B x 1000,
// distance in parsecs (0 unknown), flag bits, and the star number within the zone (string[5]).
struct StarZoneRec {
  int32_t ra = 0;
  int32_t dec = 0;
  int32_t spectralCode = 0;
  int16_t vMag = 0, bMinusV = 0, uMinusB = 0, distance = 0;
  uint8_t flags = 0;
  std::string number; // at most 5 characters; longer numbers are cut when written
};

// Appends the 27-byte record.
void WriteStarZoneRec(std::string &out, const StarZoneRec &rec);
// Decodes a record from kStarZoneRecSize bytes.
StarZoneRec ReadStarZoneRec(const uint8_t *bytes);
// The order of a zone file: right ascension ascending, equal right ascensions by declination ascending.
bool StarZoneLess(const StarZoneRec &a, const StarZoneRec &b);

// ---------------------------------------------------------------------------------------------
// Fields

// A sky rectangle with a limiting magnitude. maxRA < minRA means the field crosses 0h. The centre and
// half-size are kept for the views; the readers do not use them.
struct FieldSpec {
  double minRA = 0, maxRA = 0;   // hours
  double minDec = 0, maxDec = 0; // degrees
  float limitMag = 0;
  double centreRA = 0, centreDec = 0;
  float halfSize = 0;
};

// Object kinds of a field list.
inline constexpr uint8_t kKindStar = 0;
inline constexpr uint8_t kKindGalaxy = 1; // a galaxy copied into a star-shaped record by an instrument
inline constexpr uint8_t kKindAsteroid = 2;
inline constexpr uint8_t kKindQuasar = 3;

// One object of a loaded field (star, asteroid or quasar). Magnitudes and colours of 30 or more are unknown.
struct FieldStarRec {
  std::string name; // at most 24 characters; stars are named zone + "-" + star number
  double ra = 0;    // hours, J2000.0
  double dec = 0;   // degrees
  float vMag = 30, bMinusV = 30, uMinusB = 30;
  float extra = 0; // distance in parsecs for stars, redshift z for quasars
  bool spTypeAssigned = false, lumClassAssigned = false, bvAssigned = false, ubAssigned = false;
  uint8_t kind = kKindStar;
  int32_t spectralCode = 0;
  double screenX = 0, screenY = 0; // filled by the views
  std::shared_ptr<const VarStarCatRec> variable; // set for a variable star
};

// One galaxy of a loaded field (filled by the galaxy reader).
struct FieldGalaxyRec {
  std::string name; // at most 18 characters
  double ra = 0, dec = 0;
  float mag = 30, bMinusV = 30, uMinusB = 30;
  float majorDiam = 0, minorDiam = 0; // arc minutes, 0 unknown
  int16_t posAngle = 0;
  float z = 0;
  float T = 0;
  char bar = ' ', lumDigit = ' ', feature = ' ';
  int32_t spectralCode = 0;
  double screenX = 0, screenY = 0;
  std::shared_ptr<ExtObjBmp> picture; // the galaxy's own picture, when it has one
};

// Region numbers selected for a field (at most kMaxFieldRegions).
using RegionList = std::vector<uint16_t>;

// The regions table TABLES\REGIONS.BIN of the instrument catalogue.
class GSCRgnsTblObj {
public:
  GSCRgnsTblObj(std::string instrumentDir, Prompter &prompter);

  // Reads the table once; later calls do nothing. A failure shows its two messages and leaves the table
  // unloaded. True when loaded.
  bool Load();
  bool loaded() const { return loaded_; }

  // The regions overlapping a field, in region number order, at most kMaxFieldRegions (each further
  // overlapping region is dropped with the "Region Table Full!" message). Loads the table first when needed;
  // an unloaded table selects nothing.
  void SelectRegions(const FieldSpec &spec, RegionList &regions);

  // The number of the first record (from record 0) containing the point, or 0.
  int RegionAt(double dec, double ra) const;

  // The loaded records (record n describes region n).
  const std::vector<RegionRec> &records() const { return records_; }
  std::string path() const;

private:
  std::string dir_;
  Prompter &prompter_;
  bool loaded_ = false;
  std::vector<RegionRec> records_;
};

// Read access to the zone files of one catalogue directory. Opened files stay open between fields (a
// field read then costs one search and one block read per zone); Close() lets go of them, which is
// needed after a zone file has been replaced by a new file.
class StarZoneFiles {
public:
  explicit StarZoneFiles(std::string dir) : dir_(std::move(dir)) {}
  ~StarZoneFiles() { Close(); }
  StarZoneFiles(const StarZoneFiles &) = delete;
  StarZoneFiles &operator=(const StarZoneFiles &) = delete;

  const std::string &directory() const { return dir_; }
  void setDirectory(std::string dir);
  // dir + "GSC\" + zone name + ".DAT"
  std::string path(int zone) const;

  // Opens zone k (1..24) read-only unless it is open; 0 or an I/O result code.
  int Open(int zone);
  void Close();
  // Number of whole records of an open zone file.
  int64_t Count(int zone) const;
  // The binary search of the zone readers for a right ascension x 1e7 over an open zone: probes the
  // middle record, stops at an equal right ascension, and gives the last record probed (0 for an empty file).
  int64_t Search(int zone, int32_t raTarget);
  // Reads up to n records from `first` into the object's buffer; returns the number of whole records read
  // (fewer at the end of the file). An I/O error throws EInOutError.
  int64_t Read(int zone, int64_t first, int64_t n);
  // Record i (0-based) of the last Read.
  const uint8_t *Record(int64_t i) const { return buffer_.data() + i * kStarZoneRecSize; }

private:
  std::string dir_;
  std::array<int, kZoneCount> fds_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<uint8_t> buffer_;
};

// What a click at a screen point picked: kind 0 a star-list object, 1 a galaxy; -1 nothing.
struct FieldPick {
  int kind = -1;
  int index = -1;
  explicit operator bool() const { return kind >= 0; }
};

class GSCFieldObj;

// The pieces of a field that other units supply. Every hook is optional: an empty hook stands for an
// empty list or a step that is not done.
struct FieldHooks {
  // Pauses (true) and resumes (false) the observatory clock's display around LoadField.
  std::function<void(bool paused)> pauseClock;
  // Loads the extended-object table when it is not loaded yet.
  std::function<void()> loadExtendedObjects;
  // Reads the variable stars of a field piece, emptying the variable list first when asked; then merges
  // the variables found into the star list for jd.
  std::function<void(GSCFieldObj &, const FieldSpec &, bool emptyFirst)> readVariableStars;
  std::function<void(GSCFieldObj &, Extended jd)> mergeVariableStars;
  // Reads the quasars of an instrument field into the quasar list and merges them into the star list.
  std::function<void(GSCFieldObj &, const FieldSpec &)> readQuasars;
  // The galaxy reader behind ReadGalaxies (it sees instrumentField() to tell the two catalogues apart).
  std::function<void(GSCFieldObj &, const FieldSpec &)> readGalaxies;
  // Places the asteroids of the field for jd and adds them to the star list.
  std::function<void(GSCFieldObj &, const FieldSpec &, Extended jd)> addAsteroids;
  // Resolves galaxies and stars that coincide.
  std::function<void(GSCFieldObj &)> resolveGalaxiesAndStars;

  // ObjectAtPoint: the view's pixels per arc minute; the instrument position in use (-1 none); the
  // instrument's value for a star and for a galaxy (photometer positions 0-2, spectrometer 4).
  std::function<double()> pixelsPerArcmin;
  std::function<int()> instrumentInUse;
  std::function<double(int instrument, const FieldStarRec &)> instrumentStarValue;
  std::function<double(int instrument, const FieldGalaxyRec &)> instrumentGalaxyValue;
  // ObjectsWithinRadius: the photometer's aperture radius in degrees (0 when not given).
  std::function<double()> apertureRadiusDeg;
};

// A loaded field of a star catalogue with the look-ups the views and instruments make on it.
class GSCFieldObj {
public:
  // catalogueDir: the catalogue directory in program form with its trailing "\" (zone files are
  // catalogueDir + "GSC\<zone>.DAT"; UpdateStarRecord writes there too).
  GSCFieldObj(std::string catalogueDir, Prompter &prompter, bool instrumentField);
  virtual ~GSCFieldObj();
  GSCFieldObj(const GSCFieldObj &) = delete;
  GSCFieldObj &operator=(const GSCFieldObj &) = delete;

  // Virtual operations in slot order.
  // The star-list object nearest to a screen point (from 350 pixels), skipping kind 0 with nonStellarOnly:
  // its list position or -1; distance gets the pixel distance (350 when none), object the object or null.
  virtual int NearestStarAtPoint(double x, double y, bool nonStellarOnly, double &distance, FieldStarRec *&object);
  virtual int NearestGalaxyAtPoint(double x, double y, double &distance, FieldGalaxyRec *&object);
  // Appends the stars of the field to the star list (spec not crossing 0h).
  virtual void ReadStars(const FieldSpec &spec, const RegionList &regions);
  virtual void ReadGalaxies(const FieldSpec &spec);

  // Builds the field; true if any star was found. jd: the observatory clock's Julian date.
  bool LoadField(const FieldSpec &spec, const RegionList &regions, Extended jd);

  // The object a click at a screen point means.
  FieldPick ObjectAtPoint(double x, double y);
  // The nearest star within 2 arc minutes of a sky position (stars within 1 magnitude of mag unless mag is 0):
  // its list position or -1. Sets lastMatchDistance/lastMatchIndex; deletes a duplicate entry next to it.
  int NearestTo(double mag, double dec, double ra);
  // Flat-sky distance in degrees.
  static double AngularDistance(const FieldStarRec &star, double dec, double ra);
  // Every star-list and quasar-list object within the aperture radius + 0.0025 degrees.
  void ObjectsWithinRadius(std::vector<const FieldStarRec *> &list, double dec, double ra) const;
  // Writes a star's values back to its zone file; true when written.
  bool UpdateStarRecord(const FieldStarRec &star);

  bool instrumentField() const { return instrumentField_; }
  const std::string &catalogueDir() const { return zones_.directory(); }
  void setCatalogueDir(const std::string &dir) { zones_.setDirectory(dir); }
  // Closes the zone files kept open between fields.
  void CloseZoneFiles() { zones_.Close(); }

  // Edit Mode and a running catalogue merge decide whether a successful update is announced.
  void setEditMode(bool on) { editMode_ = on; }
  void setMergeRunning(bool on) { mergeRunning_ = on; }

  FieldHooks hooks;

  // The lists of the loaded field.
  std::vector<FieldStarRec> stars;
  std::vector<FieldGalaxyRec> galaxies;
  std::vector<FieldStarRec> quasars;
  std::vector<std::shared_ptr<const VarStarCatRec>> variables; // the variable stars of the field's catalogue
  float brightest = 25, faintest = -2; // V range of the stars read
  double lastMatchDistance = 0;         // of the last NearestTo
  int lastMatchIndex = -1;

protected:
  // Reads the stars of the listed regions' zones from this object's directory. finderLimit: the extra
  // magnitude limit of the finder catalogue (which also takes only position and V), or nothing.
  void ReadZoneStars(const FieldSpec &spec, const RegionList &regions, const float *finderLimit);
  // The stars of one opened zone file k; an I/O error throws EInOutError.
  void ReadZone(int k, const FieldSpec &spec, const float *finderLimit);

  Prompter &prompter_;
  StarZoneFiles zones_;
  bool instrumentField_;
  bool editMode_ = false;
  bool mergeRunning_ = false;
};

// The instrument catalogue's field.
class NewGSCFieldObj : public GSCFieldObj {
public:
  NewGSCFieldObj(std::string instrumentDir, Prompter &prompter, bool editMode = false);
  void ReadStars(const FieldSpec &spec, const RegionList &regions) override;
};

// The finder catalogue's field: positions and V only, stars down to FndrMag.
class FSCFieldObj : public GSCFieldObj {
public:
  FSCFieldObj(std::string finderDir, Prompter &prompter, float fndrMag);
  int NearestStarAtPoint(double x, double y, bool nonStellarOnly, double &distance, FieldStarRec *&object) override;
  int NearestGalaxyAtPoint(double x, double y, double &distance, FieldGalaxyRec *&object) override;
  void ReadStars(const FieldSpec &spec, const RegionList &regions) override;
  void ReadGalaxies(const FieldSpec &spec) override;

  void setFinderMagLimit(float mag) { fndrMag_ = mag; }
  float finderMagLimit() const { return fndrMag_; }

private:
  float fndrMag_;
};

// The star-inside-field test of the readers (inclusive bounds, 0h crossing when maxRA < minRA).
bool StarInField(const FieldSpec &spec, double ra, double dec, float vMag);

} // namespace stelo
