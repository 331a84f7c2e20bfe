// The naked-eye sky seen through the open dome slit: the "NkdEye.dat" file, the selection and projection of the visible stars, the picture and the star under the pointer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "foundations/Coords.h"
#include "foundations/Extended.h"
#include "foundations/SkyCoord.h"

namespace stelo {

class Prompter;

// ---------------------------------------------------------------------------------------------
// The naked-eye star file

inline constexpr const char *kNakedEyeFileName = "NkdEye.dat";
inline constexpr int kNakedEyeRecSize = 20;
// The brightest stars the slit shows: down to this V.
inline constexpr float kNakedEyeMagLimit = 5.5f;

// One record of "NkdEye.dat": J2000 right ascension (hours), declination (degrees) and V.
struct NakedEyeStarRec {
  double ra = 0;
  double dec = 0;
  float v = 0;
  bool operator==(const NakedEyeStarRec &) const = default;
};

// Appends the 20-byte record.
void WriteNakedEyeStarRec(std::string &out, const NakedEyeStarRec &rec);
// Decodes a record from kNakedEyeRecSize bytes.
NakedEyeStarRec ReadNakedEyeStarRec(const uint8_t *bytes);
// The records of a whole file. False (records empty) when the bytes are not whole records.
bool DecodeNakedEyeFile(std::string_view bytes, std::vector<NakedEyeStarRec> &records);

// ---------------------------------------------------------------------------------------------
// The view

// The patch of sky shown (radians): centre altitude and azimuth, half-width in azimuth measured on the sky,
// half-height in altitude, and the magnitude limit.
struct NakedEyeViewSpec {
  Extended alt = 0, az = 0;
  Extended halfWidth = 0, halfHeight = 0;
  float magLimit = kNakedEyeMagLimit;
};

// One star of the naked-eye list: position, V, altitude and azimuth (degrees; azimuth north through east in
// -180..+180), picture position and the star-image step.
struct NakedEyeStar {
  Extended ra = 0, dec = 0, v = 0;
  Extended alt = 0, az = 0;
  Extended x = 0, y = 0;
  int32_t step = 0;
};

// From (altitude, azimuth) in degrees to picture pixels: 240 / 31 pixels per degree of azimuth on the sky
// (east to the left), 40 degrees of altitude over H - 50 pixels.
struct NakedEyeProjection {
  double az0 = 180, alt0 = 45;
  int H = 312; // height of the sky picture the view is made for
  double xCentre() const { return 120.0; }
  double yCentre() const { return (H - 50) / 2.0; }
  static constexpr double kXScale = 240.0 / 31.0;
  double yScale() const { return (H - 50) / 40.0; }
  void Project(Extended alt, Extended az, Extended &x, Extended &y) const;
};

// What the view is built from: the site (radians, from the working options), the observatory clock's Julian
// date, the telescope's pointing, the program directory and the height of the sky picture.
struct NakedEyeSetting {
  Extended siteLat = 0, siteLong = 0;
  float siteAlt = 0;
  Extended jd = 0;
  Extended pointRA = 0;  // hours; exactly 0: the telescope points nowhere yet
  Extended pointDec = 0; // degrees
  std::string pgmDir;
  int pictureHeight = 312;
};

// The J2000 to mean-equator-of-date rotation (IAU 1976 precession) of one instant, made once per view.
struct PrecessionToDate {
  Extended m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  explicit PrecessionToDate(Extended jd);
  // Right ascension and declination in radians, in place.
  void Apply(Extended &ra, Extended &dec) const;
};

// The centre of the view: the telescope's azimuth when it points somewhere, else due south (north at a
// southern site); altitude 45 degrees, 20 degrees half-width, 30 degrees half-height, limit 5.5.
NakedEyeViewSpec NakedEyeViewCentre(const NakedEyeSetting &setting);

// The naked-eye field: the stars in the patch, their picture positions, the picture and the star at a point.
class NkdEyeFldObj {
public:
  explicit NkdEyeFldObj(Prompter &prompter);

  // Empties the list and takes the site and the Julian date.
  void Prepare(const NakedEyeSetting &setting);
  // Prepare, then reads the file and keeps the stars in view. False (after the message) when the file cannot
  // be read; the list is then empty.
  bool Load(const NakedEyeViewSpec &spec);
  // Whether a record lies in the patch; out gets its position, V, altitude and azimuth in degrees.
  bool InView(const NakedEyeStarRec &rec, const NakedEyeViewSpec &spec, NakedEyeStar &out);
  // Picture positions and image steps of the list for the view centre.
  void ProjectStars(const NakedEyeViewSpec &spec);
  // BuildNakedEyeView: Load and, when a star was found, ProjectStars. True when any star was found.
  bool Build(const NakedEyeSetting &setting);
  // DrawNakedEyeView: a black picture 240 pixels wide and H - 10 high with the star images.
  QImage Draw() const;
  // The list position of the star nearest to a picture point within 5 pixels (the first of equal
  // distances), or -1.
  int StarAtPoint(double x, double y) const;

  // The records read by the last Load (the file is read again on every Load).
  std::vector<NakedEyeStar> stars;
  NakedEyeViewSpec spec;
  NakedEyeProjection projection;
  Extended jd = 0;
  SiteCoords site;
  float siteAlt = 0;
  // Reused between loads.
  std::vector<NakedEyeStarRec> records;
  PrecessionToDate precession{JD_J2000};

private:
  Prompter &prompter_;
  NakedEyeSetting setting_;
  SkyCoordObj position_;
  Extended precessionJD_ = JD_J2000;
  Extended lst_ = 0, sinLat_ = 0, cosLat_ = 1; // local apparent sidereal angle and the site's latitude
  std::string bytes_;
};

// The lines of the "Naked Eye Star" window: "RA:", "Dec:" and "V Mag:" values.
struct NakedEyeStarTexts {
  std::string ra, dec, v;
};
NakedEyeStarTexts NakedEyeStarInfo(const NakedEyeStar &star);

} // namespace stelo
