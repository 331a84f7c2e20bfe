// Sky positions: precession, ecliptic-to-equatorial conversion, rectangular positions, slew target.
#include "foundations/SkyCoord.h"

#include <cmath>

#include "foundations/Coords.h"

namespace stelo {

SlewTargetRec SlewTarget;

namespace {

// Within about 0.57 degrees of a pole the latitude comes from the projection on the equator,
// so its sign survives and arcsine rounding near +-1 does no harm.
constexpr Extended NearPole = 0.01L;

Extended ReduceTwoPi(Extended a) {
  const Extended q = a / TwoPi;
  Extended r = (q - std::trunc(q)) * TwoPi;
  if (r < 0) r += TwoPi;
  return r;
}

Extended NewLatitude(Extended oldLatitude, Extended a, Extended b, Extended c) {
  if (HalfPi - std::fabs(oldLatitude) <= NearPole) {
    const Extended v = std::acos(std::sqrt(a * a + b * b));
    return c < 0 ? -v : v;
  }
  return SafeArcSin(c);
}

} // namespace

void SkyCoordObj::InitEquatorial(int nutFlag, int kind, Extended equinoxJD) {
  nutationFlag = static_cast<std::uint8_t>(nutFlag);
  frame = 1;
  epochKind = static_cast<std::uint8_t>(kind);
  equinox = equinoxJD;
}

void SkyCoordObj::InitEcliptic(int nutFlag, int kind, Extended equinoxJD) {
  nutationFlag = static_cast<std::uint8_t>(nutFlag);
  frame = 0;
  epochKind = static_cast<std::uint8_t>(kind);
  equinox = equinoxJD;
}

void SkyCoordObj::InitEclipticWithRotation(int nutFlag, int frm, Extended equinoxJD, int kind) {
  nutationFlag = static_cast<std::uint8_t>(nutFlag);
  frame = static_cast<std::uint8_t>(frm);
  epochKind = static_cast<std::uint8_t>(kind);
  equinox = equinoxJD;
  Extended eps = MeanObliquity(equinoxJD);
  if (nutationFlag == 1) eps += NutationInObliquity(equinoxJD);
  rotation.angle = eps;
  rotation.sine = std::sin(eps);
  rotation.cosine = std::cos(eps);
  const Extended s = rotation.sine, c = rotation.cosine;
  const Extended m[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotation.matrix[i][j] = m[i][j];
}

void SkyCoordObj::PrecessEquatorial(int newEpochKind, Extended newEquinoxJD) {
  if (newEquinoxJD == equinox) return;
  const Extended T = (equinox - JD_J2000) / 36525.0L;
  const Extended t = (newEquinoxJD - equinox) / 36525.0L;
  const Extended w = 2306.2181L + 1.39656L * T - 0.000139L * T * T;
  const Extended zeta = (w * t + (0.30188L - 0.000344L * T) * t * t + 0.017998L * t * t * t) * ArcsecToRad;
  const Extended z = (w * t + (1.09468L + 0.000066L * T) * t * t + 0.018203L * t * t * t) * ArcsecToRad;
  const Extended theta = ((2004.3109L - 0.85330L * T - 0.000217L * T * T) * t -
                          (0.42665L + 0.000217L * T) * t * t - 0.041833L * t * t * t) *
                         ArcsecToRad;
  const Extended alpha = angle1, delta = angle2;
  const Extended cosDelta = std::cos(delta), sinDelta = std::sin(delta);
  const Extended cosTheta = std::cos(theta), sinTheta = std::sin(theta);
  const Extended az = alpha + zeta;
  const Extended a = cosDelta * std::sin(az);
  const Extended b = cosTheta * cosDelta * std::cos(az) - sinTheta * sinDelta;
  const Extended c = sinTheta * cosDelta * std::cos(az) + cosTheta * sinDelta;
  angle1 = ReduceTwoPi(std::atan2(a, b) + z);
  angle2 = NewLatitude(delta, a, b, c);
  epochKind = static_cast<std::uint8_t>(newEpochKind);
  equinox = newEquinoxJD;
}

EclipticPrecessionAngles EclipticPrecessionBetween(Extended equinoxJD, Extended newEquinoxJD) {
  const Extended T = (equinoxJD - JD_J2000) / 36525.0L;
  const Extended t = (newEquinoxJD - equinoxJD) / 36525.0L;
  EclipticPrecessionAngles r;
  r.eta = ((47.0029L - 0.06603L * T + 0.000598L * T * T) * t + (-0.03302L + 0.000598L * T) * t * t +
           0.000060L * t * t * t) *
          ArcsecToRad;
  r.bigPi = 174.876384L * DegToRad +
            (3289.4789L * T + 0.60622L * T * T - (869.8089L + 0.50491L * T) * t + 0.03536L * t * t) * ArcsecToRad;
  r.p = ((5029.0966L + 2.22226L * T - 0.000042L * T * T) * t + (1.11113L - 0.000042L * T) * t * t -
         0.000006L * t * t * t) *
        ArcsecToRad;
  return r;
}

void SkyCoordObj::PrecessEcliptic(int newEpochKind, Extended newEquinoxJD) {
  if (newEquinoxJD == equinox) return;
  const EclipticPrecessionAngles ang = EclipticPrecessionBetween(equinox, newEquinoxJD);
  const Extended eta = ang.eta, bigPi = ang.bigPi, p = ang.p;
  const Extended beta = angle1, lambda = angle2;
  const Extended cosEta = std::cos(eta), sinEta = std::sin(eta);
  const Extended cosBeta = std::cos(beta), sinBeta = std::sin(beta);
  const Extended sinPL = std::sin(bigPi - lambda);
  const Extended a = cosEta * cosBeta * sinPL - sinEta * sinBeta;
  const Extended b = cosBeta * std::cos(bigPi - lambda);
  const Extended c = cosEta * sinBeta + sinEta * cosBeta * sinPL;
  angle2 = ReduceTwoPi(p + bigPi - std::atan2(a, b));
  angle1 = NewLatitude(beta, a, b, c);
  epochKind = static_cast<std::uint8_t>(newEpochKind);
  equinox = newEquinoxJD;
}

void EclipticToEquatorial(SkyCoordObj &dst, const SkyCoordObj &src) {
  const Extended beta = src.angle1, lambda = src.angle2;
  dst.nutationFlag = src.nutationFlag;
  dst.frame = src.frame;
  dst.epochKind = src.epochKind;
  dst.equinox = src.equinox;
  Extended eps = MeanObliquity(src.equinox);
  if (src.nutationFlag == 1) eps += NutationInObliquity(src.equinox);
  const Extended sinEps = std::sin(eps), cosEps = std::cos(eps);
  const Extended sinBeta = std::sin(beta), cosBeta = std::cos(beta);
  const Extended sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
  dst.angle2 = SafeArcSin(sinBeta * cosEps + cosBeta * sinEps * sinLambda);
  if (cosLambda == 0)
    dst.angle1 = lambda;
  else
    dst.angle1 = std::atan2(cosEps * cosBeta * sinLambda - sinEps * sinBeta, cosBeta * cosLambda);
}

void FromVector(SkyCoordObj &dst, const SkyCoordObj &src) {
  const Vector3 v = src.AsVector();
  dst.nutationFlag = src.nutationFlag;
  dst.frame = src.frame;
  dst.epochKind = src.epochKind;
  dst.equinox = src.equinox;
  const Spherical3 s = ToSpherical(v);
  dst.angle2 = s.phi;
  dst.angle1 = HalfPi - s.theta;
  dst.distance = s.r;
}

} // namespace stelo
