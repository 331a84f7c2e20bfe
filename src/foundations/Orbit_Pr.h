// Sun, Earth and asteroid orbits: the solar series, orbit records and element sets, Kepler's equation for
// every conic, heliocentric and geocentric positions with light time, and the apparent magnitude.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/Extended.h"
#include "foundations/MathStd.h"
#include "foundations/SkyCoord.h"

namespace stelo {

class Prompter;

inline constexpr Extended kKmPerAU = 149597870.66L;
// The Gaussian gravitational constant (AU^1.5 per day) of the near-parabolic solver.
inline constexpr Extended kGaussK = 0.01720209895L;
// Light time for one AU, days.
inline constexpr Extended kLightDaysPerAU = 0.005775518329861111L;
// The residual |f| at which Kepler's equation counts as solved (radians of mean anomaly).
inline constexpr Extended kKeplerTolerance = 1e-12L;
inline constexpr int kKeplerMaxCorrections = 10;

inline constexpr int kCentralBodyCount = 12;
// Gravitational parameter (km^3/s^2) of a central body index 0..11 (0 the Sun); 0 for any other index.
Extended CentralBodyGM(int index);

// ---------------------------------------------------------------------------------------------
// The Sun (50-term series of Bretagnon and Simon) and the Earth

// Ecliptic longitude of date (radians, [0, 2 pi)), latitude and radius vector (AU).
struct EclipticPoint {
  Extended longitude = 0;
  Extended latitude = 0;
  Extended radius = 0;
};

// Mode 0 geometric, 1 apparent (aberration and nutation in longitude), 2 only the periodic part of the
// aberration; any other mode gives longitude 0.
EclipticPoint SunGeocentric(int mode, Extended jd);
// The Earth seen from the Sun: the geometric Sun with pi added to its longitude.
EclipticPoint EarthHeliocentric(Extended jd);
// The same as a rectangular vector in km (ecliptic and mean equinox of date).
Vector3 EarthHeliocentricVector(Extended jd);

// ---------------------------------------------------------------------------------------------
// Orbit file records

inline constexpr int kOrbitFileRecSize = 162;

// Magnitude laws of an orbit record.
inline constexpr uint8_t kMagLawAsteroid = 1; // H, G
inline constexpr uint8_t kMagLawComet = 2;    // g, k

// Orbit type codes of a file derived from MPCORB (byte 160) and group codes of one derived from ASTORB (byte 156).
inline constexpr uint8_t kMpcAten = 2, kMpcApollo = 3, kMpcAmor = 4;
inline constexpr uint8_t kAstAten = 1, kAstApollo = 2, kAstAmor = 4;

// One record of an orbit file "*.CMO": a heliocentric ecliptic state vector with its frame and magnitude law.
struct OrbitFileRec {
  uint8_t lead = 0;    // byte 0, not read by the program
  std::string name;    // string[40]
  std::string number;  // string[8]; empty for an unnumbered object
  Extended epoch = 0;  // Julian date (dynamical time)
  Vector3 position;    // km
  Vector3 velocity;    // km/s
  uint8_t centralBody = 0;
  uint8_t magLaw = kMagLawAsteroid;
  Extended magH = 0, magG = 0; // H and G (asteroid) or g and k (comet)
  uint8_t nutationFlag = 0, frame = 0, epochKind = 1;
  Extended equinox = JD_J2000;
  uint8_t groupCode = 0;                // ASTORB-derived files: 1 Aten, 2 Apollo, 4 Amor
  std::array<uint8_t, 3> notes{};       // bytes 157-159: note columns (2), (3), (4) of the list report
  uint8_t typeCode = 0;                 // MPCORB-derived files: 2 Aten, 3 Apollo, 4 Amor
  uint8_t extraNote = 0;                // byte 161
  bool operator==(const OrbitFileRec &) const = default;
};

// Appends the 162-byte record.
void WriteOrbitFileRec(std::string &out, const OrbitFileRec &rec);
// Decodes kOrbitFileRecSize bytes.
OrbitFileRec ReadOrbitFileRec(const uint8_t *bytes);
// A record the orbit code can work with: finite numbers, a position off the centre, a known central body.
bool OrbitFileRecUsable(const OrbitFileRec &rec);

// "B1950.0", "B1900.0", "J2000.0", "J2050.0", "True of Date", or "" for another frame.
std::string OrbitFrameLabel(int epochKind, Extended equinox);

// ---------------------------------------------------------------------------------------------
// Element sets

struct OrbitElements {
  uint8_t nutationFlag = 0, epochKind = 1;
  Extended equinox = JD_J2000;
  std::string name, number;
  uint8_t magLaw = kMagLawAsteroid;
  Extended magH = 0, magG = 0;
  Extended a = 0;     // semi-major axis, km (q for the near-parabolic type)
  Extended q = 0;     // perihelion distance, km
  Extended e = 0;
  Extended i = 0, node = 0, peri = 0; // radians
  Extended n = 0;     // mean motion, rad/s
  Extended M = 0;     // mean anomaly at the epoch
  Extended T = 0;     // time of perihelion, Julian date
  Extended epoch = 0; // Julian date
  uint8_t centralBody = 0;
};

// 0 circular, 1 elliptic (e < 0.98), 2 near-parabolic (e <= 1.02), 3 hyperbolic.
int OrbitType(Extended e);

// The elements of a state vector (two-body relations with the central body's GM).
OrbitElements ElementsFromState(const OrbitFileRec &rec);
// The state at jd; error is set (and the record's position left zero) when Kepler's equation fails.
OrbitFileRec StateFromElements(const OrbitElements &el, Extended jd, bool &error);
// Elements i, Omega, omega referred to the ecliptic and equinox of jd (nothing when jd is the stored equinox).
void PrecessElements(OrbitElements &el, int kind, Extended jd);
// The true anomaly at jd; error is set when the solver does not converge.
Extended SolveKepler(const OrbitElements &el, Extended jd, bool &error);
// The eccentric anomaly of an elliptic orbit (type 1) at jd; false when the solver does not converge.
bool SolveEccentricAnomaly(const OrbitElements &el, Extended jd, Extended &E);
// The mean anomaly at jd reduced into [0, 2 pi).
Extended MeanAnomalyAt(const OrbitElements &el, Extended jd);
// Period in years (2 pi / n / 31556926.08 s).
Extended OrbitPeriodYears(const OrbitElements &el);

// Apparent magnitude by the asteroid law 1 (H, G): r heliocentric, delta geocentric and R the Earth-Sun
// distance, AU. Not-a-number when the distances do not make a triangle the formula can use.
Extended AsteroidMagnitude(Extended H, Extended G, Extended r, Extended delta, Extended earthSun);

// ---------------------------------------------------------------------------------------------
// A body on its orbit

inline constexpr const char *kOrbitErrorCaption = "*** Orbit Calculation Error! ***";
inline constexpr const char *kOrbitErrorText =
    "Maximum Iterations Exceeded for Kepler's Equation\r\nOr Convergence Failure for Stumpff/Landgraf Method!";

// A 3 x 3 rotation, rows first.
struct Rotation3 {
  Extended m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vector3 Apply(const Vector3 &v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
};
// The rigorous ecliptic precession (SkyCoordObj::PrecessEcliptic) as a rotation of ecliptic vectors.
Rotation3 EclipticPrecessionRotation(Extended fromJD, Extended toJD);

// What every body's position at one instant shares, computed once: the Earth's heliocentric vector (km,
// ecliptic of date), the precession of J2000.0 ecliptic vectors to the date, and the rotation of ecliptic
// vectors of the date to the J2000.0 equator.
struct EarthState {
  Extended jd = 0;
  Vector3 vector;
  Extended radiusAU = 0;
  Rotation3 toDate;
  Rotation3 toJ2000Equator;
};
EarthState EarthStateAt(Extended jd);

// An orbit (elements precessed to J2000.0) with the distances of its last computation.
class OrbitBodyObj {
public:
  OrbitBodyObj() = default;
  // From an orbit file record: its elements, precessed to J2000.0 (kind 1).
  explicit OrbitBodyObj(const OrbitFileRec &rec);
  explicit OrbitBodyObj(OrbitElements el) : elements(std::move(el)) {}

  OrbitElements elements;

  // Ecliptic latitude (angle1), longitude (angle2) and radius (distance, AU) referred to the ecliptic and
  // mean equinox of date: the J2000.0 position precessed rigorously. Sets error when Kepler's equation fails.
  SkyCoordObj HeliocentricPosition(Extended jd);
  // Geocentric ecliptic position of date (mode 0 geometric, 1 with light time and nutation, 2 light time
  // with the Earth at jd) with the geocentric distance in AU. earth, when given, is the Earth at jd.
  SkyCoordObj GeocentricPosition(int mode, Extended jd, const EarthState *earth = nullptr);
  // The geocentric vector alone (lastVector, the distances; no angles); false when Kepler's equation fails.
  bool GeocentricVector(int mode, Extended jd, const EarthState &earth);
  // The magnitude at jd (recomputes the position, mode 2, when jd is not the last one); 100 without a law.
  Extended ApparentMagnitude(Extended jd, const EarthState *earth = nullptr);
  // The J2000.0 right ascension (hours, 0..24) and declination (degrees) of a geocentric position of date.
  static void J2000RADec(const SkyCoordObj &geocentric, double &raHours, double &decDeg);
  // The same for the last geocentric position (mode 0 or 2) by the rotations of the instant's EarthState.
  void LastJ2000RADec(const EarthState &earth, double &raHours, double &decDeg) const;

  bool error = false; // the last computation failed
  Extended lastJD = 0;
  bool haveLast = false;
  Extended earthSunAU = 0, helioAU = 0, geoAU = 0, geometricAU = 0;
  Extended lightTimeDays = 0; // of the last position with light time
  SkyCoordObj lastGeocentric;
  Vector3 lastVector; // the last geocentric vector, km, ecliptic of date

private:
  // Ecliptic of date, km; toDate: the precession from J2000.0 to the date.
  Vector3 HelioVector(Extended jd, const Rotation3 &toDate);
  bool pqValid_ = false;
  Vector3 P_, Q_; // the Gaussian vectors of the elements
};

} // namespace stelo
