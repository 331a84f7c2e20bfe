// Precession, ecliptic-to-equatorial conversion and rectangular positions of SkyCoordObj against ERFA.
#include "foundations/SkyCoord.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundations/Coords.h"
#include "foundations/MathStd.h"

namespace stelo {
namespace {

constexpr double ArcsecRad = 4.84813681109536e-6;

struct RaDec {
  double ra, dec; // radians
};

// A spread of positions, including both near-pole bands and right ascensions around 0 / 2 pi.
std::vector<RaDec> Positions() {
  std::vector<RaDec> out;
  const double decsDeg[] = {-89.95, -89.7, -89.2, -60, -23.4, -0.3, 0, 7.5, 45, 75, 89.3, 89.8, 89.99};
  for (double decDeg : decsDeg)
    for (double raDeg = 0; raDeg < 360; raDeg += 29.5) out.push_back({raDeg * M_PI / 180, decDeg * M_PI / 180});
  out.push_back({2 * M_PI - 1e-9, 0.1});
  return out;
}

SkyCoordObj Equatorial(Extended equinox, Extended ra, Extended dec) {
  SkyCoordObj p;
  p.InitEquatorial(0, 1, equinox);
  p.angle1 = ra;
  p.angle2 = dec;
  return p;
}

// Precession by ERFA's IAU 1976 angles: R3(-z) R2(theta) R3(-zeta) applied to the unit vector.
RaDec ErfaPrecess(double fromJd, double toJd, RaDec p) {
  double zeta, z, theta, r[3][3], v[3], w[3];
  eraPrec76(fromJd, 0, toJd, 0, &zeta, &z, &theta);
  eraIr(r);
  eraRz(-zeta, r);
  eraRy(theta, r);
  eraRz(-z, r);
  eraS2c(p.ra, p.dec, v);
  eraRxp(r, v, w);
  RaDec out;
  eraC2s(w, &out.ra, &out.dec);
  return out;
}

double AngleDiffZero(Extended a, double b) { return std::remainder(static_cast<double>(a) - b, 2 * M_PI); }

double Separation(double ra1, double dec1, double ra2, double dec2) { return eraSeps(ra1, dec1, ra2, dec2); }

TEST(PrecessEquatorial, MatchesErfaPrec76FromJ2000AndBetweenEquinoxes) {
  // Same IAU 1976 angles; the only differences are ERFA's double rounding and the trigonometric
  // route (matrix versus rigorous formulas), well below 1e-12 rad. The near-pole branch computes
  // the declination from arccos(sqrt(A^2 + B^2)), which loses precision as sqrt(eps) near the
  // pole itself; 1e-11 rad covers it with margin.
  struct Pair {
    double from, to;
  };
  std::vector<Pair> pairs;
  for (double to = 2415020.3135; to < 2488070; to += 1826.3) pairs.push_back({2451545.0, to});
  pairs.push_back({2451545.0, 2433282.4235});
  pairs.push_back({2433282.4235, 2451545.0});
  pairs.push_back({2415020.3135, 2469807.5});
  pairs.push_back({2469807.5, 2396758.2});
  pairs.push_back({2440000.5, 2440001.5});
  for (const Pair &pr : pairs) {
    for (const RaDec &p : Positions()) {
      SkyCoordObj s = Equatorial(pr.from, p.ra, p.dec);
      s.PrecessEquatorial(2, pr.to);
      const RaDec e = ErfaPrecess(pr.from, pr.to, p);
      const double sep = Separation(static_cast<double>(s.angle1), static_cast<double>(s.angle2), e.ra, e.dec);
      EXPECT_LT(sep, 1e-11) << "from " << pr.from << " to " << pr.to << " ra " << p.ra << " dec " << p.dec;
      EXPECT_GE(s.angle1, 0.0L);
      EXPECT_LT(s.angle1, TwoPi);
      EXPECT_EQ(s.equinox, static_cast<Extended>(pr.to));
      EXPECT_EQ(s.epochKind, 2);
      EXPECT_EQ(s.frame, 1);
      EXPECT_EQ(s.nutationFlag, 0);
    }
  }
}

TEST(PrecessEquatorial, SameEquinoxLeavesPositionBitForBit) {
  for (const RaDec &p : Positions()) {
    for (Extended ra : {static_cast<Extended>(p.ra), static_cast<Extended>(p.ra) - 7, static_cast<Extended>(p.ra) + 9}) {
      SkyCoordObj s = Equatorial(2451545.0L, ra, p.dec);
      s.distance = 3.25L;
      const SkyCoordObj before = s;
      s.PrecessEquatorial(0, 2451545.0L);
      EXPECT_EQ(s.angle1, before.angle1);
      EXPECT_EQ(s.angle2, before.angle2);
      EXPECT_EQ(s.distance, before.distance);
      EXPECT_EQ(s.epochKind, before.epochKind);
    }
  }
}

TEST(PrecessEquatorial, J2000ToB1950AndBackReturnsWithin1e9) {
  for (const RaDec &p : Positions()) {
    SkyCoordObj s = Equatorial(JD_J2000, p.ra, p.dec);
    s.PrecessEquatorial(0, JD_B1950);
    EXPECT_GT(Separation(p.ra, p.dec, static_cast<double>(s.angle1), static_cast<double>(s.angle2)),
              60 * ArcsecRad); // it really moved: up to 0.7 degrees in 50 years
    s.PrecessEquatorial(1, JD_J2000);
    EXPECT_LT(Separation(p.ra, p.dec, static_cast<double>(s.angle1), static_cast<double>(s.angle2)), 1e-9)
        << "ra " << p.ra << " dec " << p.dec;
  }
}

TEST(PrecessEquatorial, NearPoleStarsKeepTheirHemisphere) {
  // 50 years of precession move the pole by about 0.28 degrees; a star 0.2 degrees from the pole
  // stays in its hemisphere, and the declination from the near-pole branch agrees with ERFA.
  for (double sign : {-1.0, 1.0}) {
    for (double raDeg = 0; raDeg < 360; raDeg += 15) {
      const double dec = sign * 89.8 * M_PI / 180;
      SkyCoordObj s = Equatorial(JD_J2000, raDeg * M_PI / 180, dec);
      s.PrecessEquatorial(1, JD_J2000 + 50 * 365.25L);
      EXPECT_EQ(std::signbit(static_cast<double>(s.angle2)), sign < 0) << "ra " << raDeg;
      const RaDec e = ErfaPrecess(2451545.0, 2451545.0 + 50 * 365.25, {raDeg * M_PI / 180, dec});
      EXPECT_NEAR(static_cast<double>(s.angle2), e.dec, 1e-11);
    }
  }
}

// The ecliptic unit vector turned to equatorial axes by ERFA's frame rotation about x by -epsilon.
RaDec ErfaEclipticToEquatorial(double eps, double lambda, double beta) {
  double r[3][3], v[3], w[3];
  eraIr(r);
  eraRx(-eps, r);
  eraS2c(lambda, beta, v);
  eraRxp(r, v, w);
  RaDec out;
  eraC2s(w, &out.ra, &out.dec);
  return out;
}

TEST(EclipticToEquatorial, MatchesRotationByObliquity) {
  struct Case {
    int nutationFlag;
    double equinox;
  };
  const Case cases[] = {{0, 2451545.0}, {2, 2433282.4235}, {1, 2455197.5}, {1, 2415020.0}};
  for (const Case &c : cases) {
    Extended eps = MeanObliquity(c.equinox);
    if (c.nutationFlag == 1) eps += NutationInObliquity(c.equinox);
    for (double lamDeg = 1; lamDeg < 360; lamDeg += 23) {
      for (double betDeg = -85; betDeg <= 85; betDeg += 17) {
        SkyCoordObj ecl;
        ecl.InitEcliptic(c.nutationFlag, 1, c.equinox);
        ecl.angle1 = betDeg * DegToRad;
        ecl.angle2 = lamDeg * DegToRad;
        SkyCoordObj eq;
        eq.InitEquatorial(0, 0, 0);
        EclipticToEquatorial(eq, ecl);
        const RaDec e = ErfaEclipticToEquatorial(static_cast<double>(eps), lamDeg * M_PI / 180, betDeg * M_PI / 180);
        EXPECT_LT(Separation(static_cast<double>(eq.angle1), static_cast<double>(eq.angle2), e.ra, e.dec), 1e-12)
            << "lambda " << lamDeg << " beta " << betDeg << " flag " << c.nutationFlag;
        EXPECT_GT(eq.angle1, -Pi - 1e-15L);
        EXPECT_LE(eq.angle1, Pi);
        EXPECT_EQ(eq.equinox, ecl.equinox);
        EXPECT_EQ(eq.nutationFlag, ecl.nutationFlag);
      }
    }
  }
}

TEST(InitEclipticWithRotation, MatrixTurnsEclipticVectorsLikeEclipticToEquatorial) {
  for (int flag : {0, 1}) {
    SkyCoordObj s;
    s.InitEclipticWithRotation(flag, 0, 2455197.5L, 1);
    Extended eps = MeanObliquity(2455197.5L) + (flag == 1 ? NutationInObliquity(2455197.5L) : 0);
    EXPECT_EQ(s.rotation.angle, eps);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.epochKind, 1);
    const auto &m = s.rotation.matrix;
    for (double lamDeg = 10; lamDeg < 360; lamDeg += 50) {
      const double betDeg = 33 - lamDeg / 10;
      const Vector3 v = FromSpherical(1, HalfPi - betDeg * DegToRad, lamDeg * DegToRad);
      const Vector3 w{m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                      m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
      SkyCoordObj ecl = s;
      ecl.angle1 = betDeg * DegToRad;
      ecl.angle2 = lamDeg * DegToRad;
      SkyCoordObj eq;
      EclipticToEquatorial(eq, ecl);
      const Spherical3 sp = ToSpherical(w);
      EXPECT_LT(Separation(static_cast<double>(sp.phi), static_cast<double>(HalfPi - sp.theta),
                           static_cast<double>(eq.angle1), static_cast<double>(eq.angle2)),
                1e-14);
    }
  }
}

TEST(PrecessEcliptic, AgreesWithEquatorialPrecessionThroughTheObliquity) {
  // Two routes from an ecliptic J2000.0 position to equatorial coordinates of another equinox:
  // precess along the ecliptic then rotate by that date's obliquity, or rotate at J2000.0 then
  // precess the equator. Both use IAU 1976 precession, but the obliquity polynomial here is
  // Laskar's, whose rate differs from the one implied by the IAU 1976 angles by 0.006"/century;
  // 0.02" per century of interval plus 1e-10 rad bounds the disagreement.
  const double targets[] = {2415020.3135, 2433282.4235, 2440000.5, 2469807.5, 2488070.5};
  for (double target : targets) {
    const double centuries = std::fabs(target - 2451545.0) / 36525;
    for (double lamDeg = 5; lamDeg < 360; lamDeg += 35) {
      for (double betDeg : {-89.9, -60.0, -5.0, 0.0, 30.0, 89.7}) {
        SkyCoordObj ecl;
        ecl.InitEcliptic(0, 1, JD_J2000);
        ecl.angle1 = betDeg * DegToRad;
        ecl.angle2 = lamDeg * DegToRad;
        SkyCoordObj viaEquator;
        EclipticToEquatorial(viaEquator, ecl);
        viaEquator.PrecessEquatorial(2, target);
        SkyCoordObj viaEcliptic = ecl;
        viaEcliptic.PrecessEcliptic(2, target);
        EXPECT_GE(viaEcliptic.angle2, 0.0L);
        EXPECT_LT(viaEcliptic.angle2, TwoPi);
        SkyCoordObj eq;
        EclipticToEquatorial(eq, viaEcliptic);
        const double sep = Separation(static_cast<double>(eq.angle1), static_cast<double>(eq.angle2),
                                      static_cast<double>(viaEquator.angle1), static_cast<double>(viaEquator.angle2));
        EXPECT_LT(sep, 0.02 * ArcsecRad * centuries + 1e-10) << "target " << target << " lam " << lamDeg
                                                             << " bet " << betDeg;
      }
    }
  }
}

TEST(PrecessEcliptic, RoundTripSameEquinoxAndGeneralPrecession) {
  SkyCoordObj s;
  s.InitEcliptic(0, 1, JD_J2000);
  s.angle1 = 0.2L;
  s.angle2 = 1.3L;
  const SkyCoordObj start = s;
  s.PrecessEcliptic(1, JD_J2000);
  EXPECT_EQ(s.angle1, start.angle1);
  EXPECT_EQ(s.angle2, start.angle2);
  s.PrecessEcliptic(2, JD_J2000 + 36525);
  // A star on the ecliptic moves in longitude by about the general precession.
  SkyCoordObj onEcliptic = start;
  onEcliptic.angle1 = 0;
  onEcliptic.PrecessEcliptic(2, JD_J2000 + 36525);
  EXPECT_NEAR(static_cast<double>(onEcliptic.angle2 - start.angle2),
              static_cast<double>(GeneralPrecessionInLongitude(JD_J2000 + 36525)), 0.05 * ArcsecRad);
  // Forward and backward IAU 1976 polynomials are truncated independently, so a century there and
  // back is exact only to about 5e-11 rad; 1e-9 rad is the round-trip bound used for the equator too.
  s.PrecessEcliptic(1, JD_J2000);
  EXPECT_NEAR(static_cast<double>(s.angle1), 0.2, 1e-9);
  EXPECT_NEAR(static_cast<double>(s.angle2), 1.3, 1e-9);
  EXPECT_EQ(s.equinox, JD_J2000);
  EXPECT_EQ(s.frame, 0);
}

TEST(FromVector, GivesLongitudeLatitudeAndLength) {
  struct Case {
    double x, y, z;
  };
  const Case cases[] = {{1, 0, 0}, {0, 2, 0}, {-3, -4, 12}, {0.1, -0.2, -0.9}, {-1, 1e-9, 0.3}, {0, 0, -5}};
  for (const Case &c : cases) {
    SkyCoordObj src;
    src.InitEcliptic(1, 2, 2455000.5L);
    src.SetVector({c.x, c.y, c.z});
    SkyCoordObj dst;
    FromVector(dst, src);
    double v[3] = {c.x, c.y, c.z}, lon, lat, r;
    eraP2s(v, &lon, &lat, &r);
    EXPECT_NEAR(static_cast<double>(dst.angle1), lat, 1e-15);
    EXPECT_NEAR(AngleDiffZero(dst.angle2, lon), 0.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(dst.distance), r, 1e-14 * r);
    EXPECT_EQ(dst.frame, 0);
    EXPECT_EQ(dst.nutationFlag, 1);
    EXPECT_EQ(dst.epochKind, 2);
    EXPECT_EQ(dst.equinox, 2455000.5L);
    // The same object as source and destination works too.
    FromVector(src, src);
    EXPECT_EQ(src.angle1, dst.angle1);
    EXPECT_EQ(src.angle2, dst.angle2);
  }
}

} // namespace
} // namespace stelo
