// Sky positions with frame, epoch and equinox: precession, ecliptic-to-equatorial conversion, and the
// program-wide slew target.
#pragma once

#include <cstdint>

#include "foundations/Extended.h"
#include "foundations/MathStd.h"

namespace stelo {

constexpr Extended JD_J2000 = 2451545.0L;     // equinox J2000.0
constexpr Extended JD_B1950 = 2433282.4235L;  // equinox B1950.0

// The rotation taking ecliptic rectangular components to equatorial ones for one obliquity.
struct ObliquityRotation {
  Extended angle = 0; // obliquity, radians
  Extended sine = 0;
  Extended cosine = 0;
  Extended matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // rows (1,0,0), (0,cos,-sin), (0,sin,cos)
};

// A sky position. Equatorial frame: angle1 = right ascension, angle2 = declination; ecliptic frame:
// angle1 = latitude, angle2 = longitude; radians. A rectangular position is kept in
// (angle1, angle2, distance) as (x, y, z), see FromVector.
class SkyCoordObj {
public:
  std::uint8_t nutationFlag = 0; // 1: true equator and equinox of date; 0 and 2: mean
  std::uint8_t frame = 1;        // 1 equatorial, 0 ecliptic
  std::uint8_t epochKind = 1;    // 0 Besselian, 1 Julian, 2 equinox of date (a label only)
  Extended equinox = JD_J2000;   // Julian date of the equinox
  Extended angle1 = 0;
  Extended angle2 = 0;
  Extended distance = 0;
  ObliquityRotation rotation;

  void InitEquatorial(int nutationFlag, int epochKind, Extended equinoxJD);
  void InitEcliptic(int nutationFlag, int epochKind, Extended equinoxJD);
  void InitEclipticWithRotation(int nutationFlag, int frame, Extended equinoxJD, int epochKind);

  // Rigorous IAU 1976 precession of (angle1, angle2) to a new equinox; nothing happens when the
  // new equinox equals the stored one.
  void PrecessEquatorial(int newEpochKind, Extended newEquinoxJD);
  // Rigorous precession of ecliptic (latitude angle1, longitude angle2) to the ecliptic of a new date.
  void PrecessEcliptic(int newEpochKind, Extended newEquinoxJD);

  // The (angle1, angle2, distance) places read or written as a rectangular vector.
  Vector3 AsVector() const { return {angle1, angle2, distance}; }
  void SetVector(const Vector3 &v) {
    angle1 = v.x;
    angle2 = v.y;
    distance = v.z;
  }
};

// The angles of the rigorous ecliptic precession from one equinox to another (radians): the inclination
// eta of the new ecliptic on the old, the longitude Pi of its node, and the general precession p.
struct EclipticPrecessionAngles {
  Extended eta = 0, bigPi = 0, p = 0;
};
EclipticPrecessionAngles EclipticPrecessionBetween(Extended equinoxJD, Extended newEquinoxJD);

// dst takes src's nutation flag, frame, epoch kind and equinox, then equatorial angles (right
// ascension in (-pi, pi], declination) from src's ecliptic angles at the same equinox.
void EclipticToEquatorial(SkyCoordObj &dst, const SkyCoordObj &src);

// dst takes src's first four fields; src's (angle1, angle2, distance) read as a vector become
// dst's angle2 = atan2(y, x), angle1 = pi/2 - polar angle and distance = length.
void FromVector(SkyCoordObj &dst, const SkyCoordObj &src);

// Right ascension (hours) and declination (degrees), J2000.0, of the next programmed slew.
struct SlewTargetRec {
  Extended raHours = 0;
  Extended decDegrees = 0;
};
extern SlewTargetRec SlewTarget;

} // namespace stelo
