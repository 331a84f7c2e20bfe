// Sidereal time, nutation, obliquity, general precession and the equatorial-to-horizontal conversion.
#pragma once

#include "foundations/Extended.h"
#include "foundations/SkyCoord.h"

namespace stelo {

// Greenwich sidereal time in radians for the Julian date jd (UT), IAU 1982 expression, in [0, 2 pi);
// with apparent, the equation of the equinoxes of the low-precision nutation is added (not reduced again).
Extended SiderealAngle(bool apparent, Extended jd);

// Local mean sidereal time in hours for the Julian date jd (UT) at a longitude (radians, east positive):
// the mean SiderealAngle plus the longitude, brought into 0..24 once. The telescope panels' clock.
Extended LocalSiderealHours(Extended jd, Extended longitude);

// (jd - 2451545) / 3652500: the time argument of the low-precision nutation terms (defined with the
// date-time functions in DateTime.cpp).
Extended JulianTenMillennia(Extended jd);

// Two-term low-precision nutation in longitude and in obliquity, radians.
Extended NutationInLongitude(Extended jd);
Extended NutationInObliquity(Extended jd);

// Mean obliquity of the ecliptic (degree-7 polynomial in Julian millennia), radians.
Extended MeanObliquity(Extended jd);

// General precession in longitude accumulated since J2000.0, radians.
Extended GeneralPrecessionInLongitude(Extended jd);

// An observing site: latitude (north positive) and longitude (east positive) in radians; the third
// value (height) is not used by the conversions here.
struct SiteCoords {
  Extended latitude = 0;
  Extended longitude = 0;
  Extended height = 0;
};

struct HorizontalCoords {
  Extended altitude = 0; // radians
  Extended azimuth = 0;  // radians from north through east, in (-pi, pi]
};

// Altitude and azimuth of an equatorial position (angle1 = right ascension, angle2 = declination,
// radians) for the site at the Julian date jd, using the apparent sidereal time.
HorizontalCoords EquatorialToHorizontal(const SiteCoords &site, const SkyCoordObj &position, Extended jd);

} // namespace stelo
