// Sun, Earth and asteroid orbits: the solar series against ERFA, Kepler's equation for every conic, element
// conversions and precession, the magnitude, and asteroid positions against an independent computation.
#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundations/BinaryIO.h"
#include "foundations/Coords.h"
#include "foundations/Orbit_Pr.h"

using namespace stelo;

namespace {

constexpr double kArcsec = 3.14159265358979323846 / (180 * 3600.0);
constexpr long double kGMSun = 132712440000.0L;

double AngleDiff(double a, double b) { return std::remainder(a - b, 2 * 3.14159265358979323846); }

} // namespace

// The Earth of the solar series against ERFA's eraEpv00 (heliocentric, turned to the mean ecliptic and
// equinox of date with eraEcm06). The series' published accuracy for the Sun is 0.0006 degrees in
// longitude; the radius vector agrees to 1e-5 AU.
TEST(SolarSeriesTest, EarthAgreesWithErfaFrom1900To2100) {
  double worstLon = 0, worstR = 0;
  for (double jd = 2415020.5; jd <= 2488069.5; jd += 7.3) {
    double pvh[2][3], pvb[2][3];
    eraEpv00(jd, 0, pvh, pvb);
    double rm[3][3], e[3];
    eraEcm06(jd, 0, rm);
    eraRxp(rm, pvh[0], e);
    const double lon = std::atan2(e[1], e[0]);
    const double R = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const EclipticPoint p = EarthHeliocentric(jd);
    worstLon = std::max(worstLon, std::fabs(AngleDiff(static_cast<double>(p.longitude), lon)));
    worstR = std::max(worstR, std::fabs(static_cast<double>(p.radius) - R));
    ASSERT_GE(p.longitude, 0);
    ASSERT_LT(p.longitude, 2 * Pi);
  }
  EXPECT_LE(worstLon / kArcsec, 0.0006 * 3600) << "worst longitude difference, arcsec";
  EXPECT_LE(worstR, 1e-5);
}

// The modes of the Sun's longitude: geometric, apparent (aberration and nutation), periodic aberration only.
TEST(SolarSeriesTest, ModesAddAberrationAndNutation) {
  const Extended jd = 2455000.5L;
  const Extended U = (jd - 2451545) / 3652500;
  const Extended L0 = SunGeocentric(0, jd).longitude;
  const Extended periodic = 17 * std::cos(3.10L + 62830.14L * U) * 1e-7L;
  EXPECT_NEAR(static_cast<double>(SunGeocentric(1, jd).longitude - L0),
              static_cast<double>(-993e-7L + periodic + NutationInLongitude(jd)), 1e-15);
  EXPECT_NEAR(static_cast<double>(SunGeocentric(2, jd).longitude - L0), static_cast<double>(periodic), 1e-15);
  EXPECT_EQ(SunGeocentric(7, jd).longitude, 0);
  EXPECT_EQ(SunGeocentric(0, jd).radius, SunGeocentric(1, jd).radius);
  const EclipticPoint earth = EarthHeliocentric(jd);
  EXPECT_NEAR(static_cast<double>(std::fabs(earth.longitude - L0)), static_cast<double>(Pi), 1e-15);
}

// ---------------------------------------------------------------------------------------------
// Kepler's equation

namespace {

// Elements of a heliocentric orbit with perihelion time T = 2451545 and the program's mean motion.
OrbitElements MakeElements(long double qAU, long double e) {
  OrbitElements el;
  el.q = qAU * kKmPerAU;
  el.e = e;
  el.T = 2451545.0L;
  el.epoch = el.T;
  if (OrbitType(e) == 2) {
    el.a = el.q;
    el.n = std::sqrt(kGMSun * (1 + e) / (4 * el.q * el.q * el.q));
  } else {
    el.a = el.q / (1 - e);
    el.n = std::sqrt(kGMSun / std::fabs(el.a * el.a * el.a));
  }
  return el;
}

} // namespace

TEST(KeplerTest, EllipticSolvedTo1e12) {
  std::mt19937_64 rng(20090601);
  std::uniform_real_distribution<double> ecc(0.0, 0.9799), anomaly(-3.14159, 3.14159), q(0.2, 40);
  for (int k = 0; k < 10000; ++k) {
    const long double e = ecc(rng);
    OrbitElements el = MakeElements(q(rng), e);
    const long double M = anomaly(rng);
    const long double jd = el.T + M / (el.n * 86400);
    bool error = true;
    const long double nu = SolveKepler(el, jd, error);
    ASSERT_FALSE(error) << "e " << static_cast<double>(e) << " M " << static_cast<double>(M);
    const long double E = 2 * std::atan2(std::sqrt(1 - e) * std::sin(nu / 2), std::sqrt(1 + e) * std::cos(nu / 2));
    const long double Mjd = (jd - el.T) * el.n * 86400;
    ASSERT_LE(std::fabs(std::remainder(static_cast<double>(E - e * std::sin(E) - Mjd), 2 * M_PI)), 1e-12)
        << "e " << static_cast<double>(e) << " M " << static_cast<double>(M);
  }
}

TEST(KeplerTest, NearParabolicSolvedTo1e12) {
  std::mt19937_64 rng(433);
  std::uniform_real_distribution<double> ecc(0.98, 1.02), trueAnomaly(-2.6, 2.6), q(0.1, 5);
  for (int k = 0; k < 10000; ++k) {
    const long double e = k % 50 == 0 ? 1.0L : static_cast<long double>(ecc(rng));
    const long double qAU = q(rng);
    OrbitElements el = MakeElements(qAU, e);
    // The time from perihelion of a true anomaly, from the exact equation of each conic in Gaussian units.
    const long double nu0 = trueAnomaly(rng);
    const long double s0 = std::tan(nu0 / 2);
    long double dt;
    if (e < 1) {
      const long double E = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * s0);
      dt = (E - e * std::sin(E)) / (kGaussK * std::pow((1 - e) / qAU, 1.5L));
    } else if (e > 1) {
      const long double F = 2 * std::atanh(std::sqrt((e - 1) / (e + 1)) * s0);
      dt = (e * std::sinh(F) - F) / (kGaussK * std::pow((e - 1) / qAU, 1.5L));
    } else {
      dt = (s0 + s0 * s0 * s0 / 3) * std::sqrt(2 * qAU * qAU * qAU) / kGaussK;
    }
    bool error = true;
    const long double nu = SolveKepler(el, el.T + dt, error);
    ASSERT_FALSE(error) << "e " << static_cast<double>(e) << " nu " << static_cast<double>(nu0);
    const long double s = std::tan(nu / 2);
    long double residual;
    if (e < 1) {
      const long double E = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * s);
      residual = E - e * std::sin(E) - kGaussK * std::pow((1 - e) / qAU, 1.5L) * dt;
    } else if (e > 1) {
      const long double F = 2 * std::atanh(std::sqrt((e - 1) / (e + 1)) * s);
      residual = e * std::sinh(F) - F - kGaussK * std::pow((e - 1) / qAU, 1.5L) * dt;
    } else {
      residual = s + s * s * s / 3 - kGaussK * dt / std::sqrt(2 * qAU * qAU * qAU);
    }
    ASSERT_LE(std::fabs(static_cast<double>(residual)), 1e-12)
        << "e " << static_cast<double>(e) << " nu " << static_cast<double>(nu0);
    ASSERT_NEAR(static_cast<double>(nu), static_cast<double>(nu0), 1e-9);
  }
}

TEST(KeplerTest, HyperbolicSolvedTo1e12BeforeAndAfterPerihelion) {
  std::mt19937_64 rng(1801);
  std::uniform_real_distribution<double> ecc(1.0201, 6), anomaly(-6, 6), q(0.2, 10);
  for (int k = 0; k < 10000; ++k) {
    const long double e = ecc(rng);
    OrbitElements el = MakeElements(q(rng), e);
    const long double F0 = anomaly(rng);
    const long double M = e * std::sinh(F0) - F0;
    const long double jd = el.T + M / (el.n * 86400);
    bool error = true;
    const long double nu = SolveKepler(el, jd, error);
    ASSERT_FALSE(error) << "e " << static_cast<double>(e) << " F " << static_cast<double>(F0);
    const long double F = 2 * std::atanh(std::sqrt((e - 1) / (e + 1)) * std::tan(nu / 2));
    const long double Mjd = (jd - el.T) * el.n * 86400;
    ASSERT_LE(std::fabs(static_cast<double>(e * std::sinh(F) - F - Mjd)), 1e-12 * std::max(1.0L, std::fabs(Mjd)))
        << "e " << static_cast<double>(e) << " F " << static_cast<double>(F0);
  }
}

TEST(KeplerTest, OrbitTypesAndHardCases) {
  struct Case {
    long double e;
    int type;
  };
  for (const Case &c : {Case{0, 0}, Case{0.5L, 1}, Case{0.9799L, 1}, Case{0.98L, 2}, Case{1.0L, 2}, Case{1.02L, 2},
                        Case{1.0201L, 3}})
    EXPECT_EQ(OrbitType(c.e), c.type) << static_cast<double>(c.e);
  // M = pi with e = 0.9 converges within the corrections allowed.
  OrbitElements el = MakeElements(1, 0.9L);
  bool error = true;
  const long double nu = SolveKepler(el, el.T + Pi / (el.n * 86400), error);
  EXPECT_FALSE(error);
  EXPECT_NEAR(std::fabs(static_cast<double>(nu)), M_PI, 1e-9);
  // A circular orbit's true anomaly is its mean anomaly.
  OrbitElements circle = MakeElements(1, 0);
  EXPECT_NEAR(static_cast<double>(SolveKepler(circle, circle.T + 10, error)), static_cast<double>(10 * circle.n * 86400), 1e-15);
  // A near-parabolic orbit far out, where Landgraf's series cannot converge, reports the failure.
  OrbitElements far = MakeElements(0.05L, 0.98L);
  SolveKepler(far, far.T + 1e6, error);
  EXPECT_TRUE(error);
}

// ---------------------------------------------------------------------------------------------
// Element sets

TEST(OrbitElementsTest, StateAndElementsRoundTripForEveryConic) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  for (int k = 0; k < 3000; ++k) {
    const double pick = u(rng);
    const long double e = pick < 0.6 ? 0.01 + 0.96 * u(rng) : pick < 0.8 ? 0.981 + 0.038 * u(rng) : 1.03 + 3 * u(rng);
    OrbitElements el = MakeElements(0.3 + 5 * u(rng), e);
    el.i = 0.05 + 3.0 * u(rng);
    el.node = 6.2 * u(rng);
    el.peri = 6.2 * u(rng);
    el.magLaw = kMagLawAsteroid;
    el.magH = 15;
    el.magG = 0.15L;
    const long double jd = el.T + (u(rng) - 0.5) * 400;
    bool error = true;
    const OrbitFileRec rec = StateFromElements(el, jd, error);
    ASSERT_FALSE(error);
    EXPECT_EQ(rec.epoch, jd);
    const OrbitElements back = ElementsFromState(rec);
    ASSERT_NEAR(static_cast<double>(back.e), static_cast<double>(el.e), 1e-9);
    ASSERT_NEAR(static_cast<double>(back.q / el.q), 1, 1e-9);
    ASSERT_NEAR(static_cast<double>(back.i), static_cast<double>(el.i), 1e-9);
    ASSERT_NEAR(AngleDiff(static_cast<double>(back.node), static_cast<double>(el.node)), 0, 1e-9);
    ASSERT_NEAR(AngleDiff(static_cast<double>(back.peri), static_cast<double>(el.peri)), 0, 1e-8);
    // An ellipse has a perihelion every period: the nearest one is found.
    const double periodDays = OrbitType(e) == 1 ? static_cast<double>(TwoPi / el.n / 86400) : 0;
    const double dT = static_cast<double>(back.T - el.T);
    ASSERT_NEAR(periodDays > 0 ? std::remainder(dT, periodDays) : dT, 0, 1e-6) << static_cast<double>(e);
    // And the state of the recovered elements is the state it came from.
    const OrbitFileRec again = StateFromElements(back, jd, error);
    ASSERT_FALSE(error);
    ASSERT_NEAR(static_cast<double>(Norm(Add(again.position, Negate(rec.position)))), 0, 1e-6 * static_cast<double>(Norm(rec.position)));
  }
}

TEST(OrbitElementsTest, PrecessionThereAndBackReturnsTheElements) {
  OrbitElements el = MakeElements(2.5L, 0.2L);
  el.i = 0.3L;
  el.node = 1.2L;
  el.peri = 4.0L;
  OrbitElements p = el;
  PrecessElements(p, 0, JD_B1950);
  EXPECT_EQ(p.equinox, JD_B1950);
  EXPECT_EQ(p.epochKind, 0);
  // Fifty years move the node by about 0.7 degrees.
  EXPECT_GT(std::fabs(static_cast<double>(p.node - el.node)), 0.005);
  PrecessElements(p, 1, JD_J2000);
  EXPECT_NEAR(static_cast<double>(p.i), 0.3, 1e-9);
  EXPECT_NEAR(static_cast<double>(p.node), 1.2, 1e-9);
  EXPECT_NEAR(static_cast<double>(p.peri), 4.0, 1e-9);
  // The same equinox changes nothing.
  OrbitElements same = el;
  PrecessElements(same, 1, el.equinox);
  EXPECT_EQ(same.node, el.node);
  EXPECT_EQ(same.peri, el.peri);
}

// The precessed elements give the same direction of the perihelion as precessing the perihelion's position.
TEST(OrbitElementsTest, PrecessedElementsMatchPrecessedPositions) {
  OrbitElements el = MakeElements(1.5L, 0.3L);
  el.i = 0.4L;
  el.node = 2.0L;
  el.peri = 1.0L;
  el.equinox = JD_B1950;
  el.epochKind = 0;
  bool error = false;
  const OrbitFileRec rec = StateFromElements(el, el.T, error);
  SkyCoordObj pos;
  pos.InitEcliptic(0, 0, JD_B1950);
  pos.SetVector(rec.position);
  FromVector(pos, pos);
  pos.PrecessEcliptic(1, JD_J2000);
  OrbitElements p = el;
  PrecessElements(p, 1, JD_J2000);
  const OrbitFileRec rec2 = StateFromElements(p, p.T, error);
  SkyCoordObj pos2;
  pos2.InitEcliptic(0, 1, JD_J2000);
  pos2.SetVector(rec2.position);
  FromVector(pos2, pos2);
  EXPECT_NEAR(static_cast<double>(pos2.angle1), static_cast<double>(pos.angle1), 2e-8);
  EXPECT_NEAR(AngleDiff(static_cast<double>(pos2.angle2), static_cast<double>(pos.angle2)), 0, 2e-8);
}

TEST(OrbitMagnitudeTest, AsteroidAndCometLaws) {
  // At opposition the phase angle is 0 and the phase term vanishes.
  EXPECT_NEAR(static_cast<double>(AsteroidMagnitude(3.4L, 0.15L, 2.77L, 1.77L, 1.0L)), 3.4 + 5 * std::log10(2.77 * 1.77), 1e-12);
  // At a phase angle of 90 degrees (r = 1, delta = 1, R = sqrt 2): t = 1, phi1 = exp(-3.33), phi2 = exp(-1.87).
  const double expected = 10 - 2.5 * std::log10(0.85 * std::exp(-3.33) + 0.15 * std::exp(-1.87));
  EXPECT_NEAR(static_cast<double>(AsteroidMagnitude(10, 0.15L, 1, 1, std::sqrt(2.0L))), expected, 1e-12);
  // The perihelion opposition magnitude of an orbit whose perihelion lies inside the Earth's orbit cannot be formed.
  EXPECT_TRUE(std::isnan(static_cast<double>(AsteroidMagnitude(15, 0.15L, 0.8L, -0.2L, 1))));

  OrbitBodyObj comet;
  comet.elements = MakeElements(1.5L, 0.5L);
  comet.elements.magLaw = kMagLawComet;
  comet.elements.magH = 6;
  comet.elements.magG = 10;
  const Extended jd = 2451600;
  const Extended m = comet.ApparentMagnitude(jd);
  EXPECT_NEAR(static_cast<double>(m), static_cast<double>(6 + 5 * std::log10(comet.geoAU) + 10 * std::log10(comet.helioAU)), 1e-12);
  comet.elements.magLaw = 0;
  EXPECT_EQ(comet.ApparentMagnitude(jd + 1), 100);
}

TEST(OrbitBodyTest, LightTimeForOneAU) {
  // A body one AU straight above the Earth's place (off the ecliptic), moving on a circular orbit: over the
  // light time of about 8 minutes it moves a few thousand km, so the distance stays 1 AU to 1e-4.
  const Extended jd = 2455000.5L;
  // The Earth's vector is of date; the record's frame is the J2000.0 ecliptic.
  const EarthState state = EarthStateAt(jd);
  Rotation3 back;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) back.m[r][c] = state.toDate.m[c][r];
  const Vector3 earth = back.Apply(state.vector);
  OrbitFileRec rec;
  rec.epoch = jd;
  rec.position = Add(earth, Vector3{0, 0, kKmPerAU});
  // A near-circular speed perpendicular to the position keeps the body within a few km over a few minutes.
  const Extended r = Norm(rec.position);
  const Vector3 along = Cross(Vector3{0, 0, 1}, rec.position);
  rec.velocity = Scale(std::sqrt(kGMSun / r) / Norm(along), along);
  OrbitBodyObj body(rec);
  body.GeocentricPosition(2, jd);
  ASSERT_FALSE(body.error);
  EXPECT_NEAR(static_cast<double>(body.geometricAU), 1.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(body.geoAU), 1.0, 1e-4);
  EXPECT_NEAR(static_cast<double>(body.lightTimeDays), 0.005775, 0.00002);
}

// ---------------------------------------------------------------------------------------------
// Asteroid positions against an independent computation from the same elements: the test propagates the
// elements with its own two-body code, takes the Earth from ERFA, and forms the astrometric J2000.0
// position with the Earth at the instant and the asteroid at the light-time-corrected instant.

namespace {

struct Kepler6 {
  const char *name;
  double a, e, i, node, peri, M, epoch; // AU, degrees, Julian date
};

// Heliocentric J2000.0 ecliptic position (AU) of the elements at jd, solved by plain Newton iteration.
void TwoBody(const Kepler6 &k, double jd, double out[3]) {
  const double d = M_PI / 180, gm = 0.01720209895 * 0.01720209895; // AU^3/day^2
  const double n = std::sqrt(gm / (k.a * k.a * k.a));
  double M = std::remainder(k.M * d + n * (jd - k.epoch), 2 * M_PI), E = M;
  for (int it = 0; it < 50; ++it) E -= (E - k.e * std::sin(E) - M) / (1 - k.e * std::cos(E));
  const double x = k.a * (std::cos(E) - k.e), y = k.a * std::sqrt(1 - k.e * k.e) * std::sin(E);
  double r[3][3];
  // The orbital plane to the ecliptic: turned by the argument of perihelion, the inclination and the node.
  eraIr(r);
  eraRz(-k.peri * d, r);
  eraRx(-k.i * d, r);
  eraRz(-k.node * d, r);
  double p[3] = {x, y, 0};
  eraRxp(r, p, out);
}

// Astrometric right ascension and declination (radians) with the Earth at jd (mode 2 of the program).
void Independent(const Kepler6 &k, double jd, double &ra, double &dec) {
  double pvh[2][3], pvb[2][3];
  eraEpv00(jd, 0, pvh, pvb);
  // The J2000.0 ecliptic to the equator: the mean obliquity of J2000.0.
  double eclToEq[3][3];
  eraIr(eclToEq);
  eraRx(-84381.406 * kArcsec, eclToEq);
  double tau = 0, g[3];
  for (int it = 0; it < 10; ++it) {
    double hEcl[3], h[3];
    TwoBody(k, jd - tau, hEcl);
    eraRxp(eclToEq, hEcl, h);
    eraPmp(h, pvh[0], g);
    tau = eraPm(g) * 0.005775518329861111;
  }
  eraC2s(g, &ra, &dec);
  ra = eraAnp(ra);
}

// The record of the elements at their epoch, built from the test's own state vector.
OrbitFileRec RecordOf(const Kepler6 &k) {
  const double h = 0.01;
  double p0[3], p1[3], p2[3];
  TwoBody(k, k.epoch, p0);
  TwoBody(k, k.epoch - h, p1);
  TwoBody(k, k.epoch + h, p2);
  OrbitFileRec rec;
  rec.name = k.name;
  rec.epoch = k.epoch;
  rec.position = {p0[0] * kKmPerAU, p0[1] * kKmPerAU, p0[2] * kKmPerAU};
  // The velocity from the test's own propagation: central differences of Kepler motion (km/s).
  const double s = static_cast<double>(kKmPerAU) / (2 * h * 86400);
  rec.velocity = {(p2[0] - p1[0]) * s, (p2[1] - p1[1]) * s, (p2[2] - p1[2]) * s};
  return rec;
}

} // namespace

TEST(AsteroidPositionTest, AgreesWithIndependentComputationWithin5Arcsec) {
  const Kepler6 asteroids[] = {
      {"Ceres", 2.7691652, 0.0760091, 10.59407, 80.30553, 73.59764, 77.37215, 2458600.5},
      {"Vesta", 2.3614179, 0.0887214, 7.14177, 103.81084, 150.72843, 95.86200, 2458600.5},
      {"Eros", 1.4581823, 0.2227385, 10.82858, 304.30424, 178.83549, 84.17190, 2458666.5},
      {"Albert", 2.6388236, 0.5463278, 11.56493, 183.88436, 156.16594, 63.48955, 2458666.5},
  };
  for (const Kepler6 &k : asteroids) {
    OrbitBodyObj body(RecordOf(k));
    for (double jd = 2454983.5; jd < 2462000; jd += 97.3) {
      double ra = 0, dec = 0;
      const SkyCoordObj g = body.GeocentricPosition(2, jd);
      ASSERT_FALSE(body.error);
      // The Earth's series is good to about 2": a close approach magnifies that, so such dates are left out.
      if (body.geoAU < 0.5) continue;
      OrbitBodyObj::J2000RADec(g, ra, dec);
      // The list's own route (the rotations of the instant) gives the same place.
      double raFast = 0, decFast = 0;
      body.LastJ2000RADec(EarthStateAt(jd), raFast, decFast);
      ASSERT_NEAR(std::remainder(raFast - ra, 24.0) * 15 * 3600 * std::cos(dec * M_PI / 180), 0, 0.01);
      ASSERT_NEAR((decFast - dec) * 3600, 0, 0.01);
      double ra0 = 0, dec0 = 0;
      Independent(k, jd, ra0, dec0);
      const double sep = eraSeps(ra * 15 * M_PI / 180, dec * M_PI / 180, ra0, dec0);
      ASSERT_LE(sep / kArcsec, 5.0) << k.name << " at JD " << jd;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(OrbitFileRecTest, RecordIs162BytesAtTheDocumentedOffsets) {
  OrbitFileRec rec;
  rec.lead = 7;
  rec.name = "Eros";
  rec.number = "433";
  rec.epoch = 2458666.5L;
  rec.position = {1.5e8L, -2e7L, 3e6L};
  rec.velocity = {1.5L, 25.0L, -0.5L};
  rec.magLaw = kMagLawAsteroid;
  rec.magH = 11.16L;
  rec.magG = 0.46L;
  rec.typeCode = kMpcAmor;
  rec.notes = {'N', ' ', '0'};
  std::string bytes;
  WriteOrbitFileRec(bytes, rec);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kOrbitFileRecSize));
  const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
  EXPECT_EQ(b[0], 7);
  EXPECT_EQ(b[1], 4);
  EXPECT_EQ(std::string(bytes.data() + 2, 4), "Eros");
  EXPECT_EQ(b[42], 3);
  EXPECT_EQ(DecodeExtended(b + 51), rec.epoch);
  EXPECT_EQ(DecodeExtended(b + 61), rec.position.x);
  EXPECT_EQ(DecodeExtended(b + 111), rec.velocity.z);
  EXPECT_EQ(b[122], kMagLawAsteroid);
  EXPECT_EQ(DecodeExtended(b + 123), rec.magH);
  EXPECT_EQ(b[144], 0); // ecliptic frame
  EXPECT_EQ(b[145], 1); // Julian epoch
  EXPECT_EQ(DecodeExtended(b + 146), JD_J2000);
  EXPECT_EQ(b[157], 'N');
  EXPECT_EQ(b[160], kMpcAmor);
  EXPECT_EQ(ReadOrbitFileRec(b), rec);
}

TEST(OrbitFileRecTest, FrameLabels) {
  EXPECT_EQ(OrbitFrameLabel(0, JD_B1950), "B1950.0");
  EXPECT_EQ(OrbitFrameLabel(0, 2415020.3135L), "B1900.0");
  EXPECT_EQ(OrbitFrameLabel(1, JD_J2000), "J2000.0");
  EXPECT_EQ(OrbitFrameLabel(1, 2469807.5L), "J2050.0");
  EXPECT_EQ(OrbitFrameLabel(2, 2455000.5L), "True of Date");
}
