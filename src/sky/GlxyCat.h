// The galaxy, quasar and variable-star catalogues of the sky: their record layouts, the hour index of the galaxy file, the field readers that merge their objects with the stars, and the galaxy helpers (colours, type text, surface brightness).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundations/Extended.h"
#include "sky/Star_Cat.h"

namespace stelo {

class Prompter;
class ExtObjBmp;

// ---------------------------------------------------------------------------------------------
// Record layouts (little-endian, packed)

inline constexpr int kGalaxyCatRecSize = 59;
inline constexpr int kGalaxyIndexRecSize = 8;
inline constexpr int kQSOCatRecSize = 52;
inline constexpr int kVarStarCatRecSize = 92;

// Designation kinds of a galaxy record.
inline constexpr uint8_t kGalaxyNGC = 0;
inline constexpr uint8_t kGalaxyIC = 1;
inline constexpr uint8_t kGalaxyOther = 2;

// A morphological type that no catalogue gave (no name; the mean colours of a galaxy).
inline constexpr int8_t kGalaxyTypeUnknown = 99;

// Galaxy catalogue record, 59 bytes; files are sorted by right ascension.
//   0 f64 ra (hours, J2000)  8 f64 dec (degrees)  16 f32 major and 20 f32 minor diameter (arcmin, 0 unknown)
//  24 f32 magnitude (V; 30 unknown)  28 f32 z  32 i16 position angle (degrees)  34 i8 T  35 char bar
//  36 char luminosity digit  37 char feature  38 u8 designation kind  39 string[7] NGC/IC number
//  47 string[11] other designation
struct GalaxyCatRec {
  double ra = 0, dec = 0;
  float majorDiam = 0, minorDiam = 0;
  float mag = 30;
  float z = 0;
  int16_t posAngle = 0;
  int8_t T = 0;
  char bar = ' ', lumDigit = ' ', feature = ' ';
  uint8_t kind = kGalaxyOther;
  std::string number; // NGC or IC number, at most 7 characters
  std::string other;  // other designation, at most 11 characters
};
void WriteGalaxyCatRec(std::string &out, const GalaxyCatRec &rec);
GalaxyCatRec ReadGalaxyCatRec(const uint8_t *bytes);
// The catalogue order: right ascension, equal right ascensions by declination.
bool GalaxyCatLess(const GalaxyCatRec &a, const GalaxyCatRec &b);
// "NGC " + number, "IC " + number, else the other designation.
std::string GalaxyRecName(const GalaxyCatRec &rec);

// Galaxy index record, 8 bytes: i32 hour, i32 number of the first record whose right ascension has that
// whole hour (an hour without galaxies: the first record of the next hour that has some, or the count).
struct GalaxyIndexRec {
  int32_t hour = 0;
  int32_t first = 0;
};
void WriteGalaxyIndexRec(std::string &out, const GalaxyIndexRec &rec);
GalaxyIndexRec ReadGalaxyIndexRec(const uint8_t *bytes);
// The 24 index records of a catalogue sorted by right ascension.
std::vector<GalaxyIndexRec> MakeGalaxyIndex(const std::vector<GalaxyCatRec> &sorted);
// The index file of a catalogue: its name with the extension (from the first "." of the file name) ".NDX".
std::string GalaxyIndexName(const std::string &catalogue);
// The bytes of a catalogue file and of its index (records sorted by the caller).
std::string GalaxyCatalogueBytes(const std::vector<GalaxyCatRec> &sorted);
std::string GalaxyIndexBytes(const std::vector<GalaxyIndexRec> &index);

// Quasar catalogue record, 52 bytes; files are sorted by right ascension.
//   0 string[17] name  18 f64 ra  26 f64 dec  34 f32 V  38 f32 B-V  42 f32 U-B  46 f32 z
//  50 bool B-V assigned  51 bool U-B assigned
struct QSOCatRec {
  std::string name;
  double ra = 0, dec = 0;
  float v = 30, bMinusV = 30, uMinusB = 30;
  float z = 0;
  bool bvAssigned = false, ubAssigned = false;
};
void WriteQSOCatRec(std::string &out, const QSOCatRec &rec);
QSOCatRec ReadQSOCatRec(const uint8_t *bytes);

// Variable-star catalogue record, 92 bytes; files are sorted by right ascension.
//   0 string[10] name  11 f64 ra  19 f64 dec  27 string[10] VarType  38 char MaxFlag  39 f32 MaxMag
//  43 char MinFlag  44 f32 MinMag  48 string[2] MagBand  51 f80 Epoch (JD of maximum)  61 char PeriodFlag
//  62 f80 Period (days, 0 none)  72 i16 RisePct  74 string[17] SpecText
struct VarStarCatRec {
  std::string name;
  double ra = 0, dec = 0;
  std::string VarType;
  char MaxFlag = ' ';
  float MaxMag = 30; // the catalogue magnitude
  char MinFlag = ' ';
  float MinMag = 30;
  std::string MagBand;
  Extended Epoch = 0;
  char PeriodFlag = ' ';
  Extended Period = 0;
  int16_t RisePct = 0;
  std::string SpecText;

  // Brightest and faintest magnitude: MaxMag and MinMag, or magnitude and amplitude where a flag is "(".
  float Bright() const { return MaxFlag == '(' ? MinMag - MaxMag : MaxMag; }
  float Faint() const { return MinFlag == '(' ? MaxMag + MinMag : MinMag; }
};
void WriteVarStarCatRec(std::string &out, const VarStarCatRec &rec);
VarStarCatRec ReadVarStarCatRec(const uint8_t *bytes);

// A whole quasar or variable-star file. True when read; a file that cannot be read, or whose length is not
// a whole number of records, gives false and leaves the list empty (ioCode: the I/O code, or 106 for a
// damaged file).
bool ReadQSOCatalogue(const std::string &path, std::vector<QSOCatRec> &out, int &ioCode);
bool ReadVarStarCatalogue(const std::string &path, std::vector<VarStarCatRec> &out, int &ioCode);

// ---------------------------------------------------------------------------------------------
// Galaxy helpers

// The name of a morphological type T ("" for a type without a name).
std::string GalaxyTypeName(int T);
// The luminosity class of a digit "0".."9" ("" for 0, blank or others).
std::string LuminosityClassName(char digit);
// The colours and the stellar type that stands for a galaxy's light, by T. False when the type has none.
bool GalaxyTypeColours(int T, float &bMinusV, float &uMinusB, int32_t &spectralCode);
// Type text: the T name with the bar, the feature in parentheses and the luminosity class ("SBab", "SABc(r) II").
std::string GalaxyTypeText(const FieldGalaxyRec &galaxy);
// The surface brightness the views use: magnitude + 2.5 log10(a x pi x b / 32), a the major diameter in
// arc minutes (0.5 when unknown), b the minor diameter or, when unknown, a times the axis ratio of its type.
double SurfaceBrightness(const FieldGalaxyRec &galaxy);

// ---------------------------------------------------------------------------------------------
// Field readers

// The three catalogues as the field loader reads them. Install() puts the readers into a field's hooks.
class FieldCatalogues {
public:
  explicit FieldCatalogues(Prompter &prompter) : prompter_(prompter) {}

  // Program-form paths of the catalogues (the galaxy index is found beside the galaxy catalogue).
  std::string galaxyPath, qsoPath, variablePath;

  // The variable-star model: sets a variable star's magnitude, colours and type for a Julian date, or
  // declines (false). Without a model every variable is declined: the stars stay as the catalogue has them.
  std::function<bool(FieldStarRec &star, Extended jd)> applyVariableModel;
  // The extended-object table: gives a galaxy of an instrument field its picture (and name) when an entry
  // of the field contains its name.
  std::function<void(FieldGalaxyRec &galaxy)> attachPicture;

  // Sets the readers of this object into the field's hooks (the object must outlive the field's loads).
  void Install(GSCFieldObj &field);

  void ReadVariableStars(GSCFieldObj &field, const FieldSpec &spec, bool emptyFirst);
  void MergeVariableStars(GSCFieldObj &field, Extended jd);
  // Reads the quasars of the field into its quasar list; true when any were found.
  bool ReadQuasars(GSCFieldObj &field, const FieldSpec &spec);
  void MergeQuasars(GSCFieldObj &field);
  void ReadGalaxies(GSCFieldObj &field, const FieldSpec &spec);
  void ResolveGalaxiesAndStars(GSCFieldObj &field);

private:
  Prompter &prompter_;
  std::vector<uint8_t> buffer_;
};

// Inserts a galaxy into a list sorted by right ascension, equal right ascensions by declination.
void InsertGalaxySorted(std::vector<FieldGalaxyRec> &list, FieldGalaxyRec galaxy);

} // namespace stelo
