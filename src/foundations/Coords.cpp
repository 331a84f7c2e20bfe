// Sidereal time, nutation, obliquity, general precession and the equatorial-to-horizontal conversion.
#include "foundations/Coords.h"

#include <cmath>

#include "foundations/MathStd.h"

namespace stelo {

namespace {
constexpr Extended J2000 = 2451545.0L;

Extended Frac(Extended x) { return x - std::trunc(x); }

// Julian millennia since J2000.0: the time argument of the obliquity and general precession.
Extended JulianMillennia(Extended jd) { return (jd - J2000) / 365250.0L; }

// The nutation's time argument; the same as the public JulianTenMillennia of the date-time unit.
Extended TenMillennia(Extended jd) { return (jd - J2000) / 3652500.0L; }
} // namespace

Extended SiderealAngle(bool apparent, Extended jd) {
  const Extended d = jd - J2000;
  const Extended t = d / 36525.0L;
  const Extended thetaDeg =
      280.46061837L + 360.98564736629L * d + t * t * (0.000387933L - t / 38710000.0L);
  Extended angle = Frac(thetaDeg / 360) * TwoPi;
  if (angle < 0) angle += TwoPi;
  if (apparent) {
    const Extended eps = MeanObliquity(jd) + NutationInObliquity(jd);
    angle += NutationInLongitude(jd) * std::cos(eps);
  }
  return angle;
}

Extended LocalSiderealHours(Extended jd, Extended longitude) {
  Extended hours = (SiderealAngle(false, jd) + longitude) * 24 / TwoPi;
  if (hours > 24)
    hours -= 24;
  else if (hours < 0)
    hours += 24;
  return hours;
}

Extended NutationInLongitude(Extended jd) {
  const Extended u = TenMillennia(jd);
  const Extended omega = 2.18L - 3375.70L * u + 0.36L * u * u;
  const Extended l2 = 3.51L + 125666.39L * u + 0.10L * u * u;
  return (-834 * std::sin(omega) - 64 * std::sin(l2)) * 1e-7L;
}

Extended NutationInObliquity(Extended jd) {
  const Extended u = TenMillennia(jd);
  const Extended omega = 2.18L - 3375.70L * u + 0.36L * u * u;
  const Extended l2 = 3.51L + 125666.39L * u + 0.10L * u * u;
  return (446 * std::cos(omega) + 28 * std::cos(l2)) * 1e-7L;
}

Extended MeanObliquity(Extended jd) {
  const Extended tau = JulianMillennia(jd);
  const Extended arcsec =
      tau * (-468.093L +
             tau * (-0.0155L +
                    tau * (1.99925L +
                           tau * (-0.005138L + tau * (-0.0024967L + tau * (-0.00003905L + tau * 0.000000712L))))));
  return 23.43929111L * DegToRad + arcsec * ArcsecToRad;
}

Extended GeneralPrecessionInLongitude(Extended jd) {
  const Extended tau = JulianMillennia(jd);
  const Extended arcsec =
      tau * (50290.966L +
             tau * (111.1971L +
                    tau * (0.07732L +
                           tau * (-0.235316L + tau * (-0.0018055L + tau * (0.00017451L + tau * 0.000013095L))))));
  return arcsec * ArcsecToRad;
}

HorizontalCoords EquatorialToHorizontal(const SiteCoords &site, const SkyCoordObj &position, Extended jd) {
  const Extended lst = SiderealAngle(true, jd) + site.longitude;
  const Extended h = lst - position.angle1;
  const Extended delta = position.angle2;
  const Extended phi = site.latitude;
  const Extended sinDelta = std::sin(delta), cosDelta = std::cos(delta);
  const Extended sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const Extended cosH = std::cos(h);
  HorizontalCoords out;
  out.altitude = SafeArcSin(sinDelta * sinPhi + cosDelta * cosH * cosPhi);
  out.azimuth = std::atan2(-cosDelta * std::sin(h), sinDelta * cosPhi - cosDelta * cosH * sinPhi);
  return out;
}

} // namespace stelo
