// The built star catalogue against published star counts: stars per square degree by V magnitude in fields at
// several galactic latitudes, against the Galaxy model counts of Bahcall & Soneira (1980, ApJS 44, 73), whose
// analytic form (their eq. B1) reproduces the model, and with it the observed counts, within 15 % at |b| >= 20.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "../../tools/databuild/DataBuild.h"
#include "DataRequirement.h"
#include "foundations/PathUt.h"
#include "sky/Star_Cat.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

constexpr double kD2R = std::numbers::pi / 180;

std::string InstrumentDir() { return ProgramPath(std::string(STELO_PROGRAM_DIR) + "CGSC"); }
bool CatalogueBuilt() { return FileExists(InstrumentDir() + kRegionsTableName); }

// The catalogue was built for the quick sky: only its full-depth discs hold the faint stars.
bool QuickSky() {
  std::string manifest;
  if (ReadFileBytes(InstrumentDir() + "MANIFEST.TXT", manifest) != 0) return false;
  return manifest.find("Build: quick") != std::string::npos;
}

// Stars per square degree brighter than V at galactic longitude l and latitude b (degrees): Bahcall & Soneira
// (1980), eq. B1, with their constants for V.
double BahcallSoneiraBrighterThan(double m, double lDeg, double bDeg) {
  const double l = lDeg * kD2R, b = std::fabs(bDeg) * kD2R;
  const double mu = m <= 12 ? 0.03 : m >= 20 ? 0.09 : 0.03 + 0.0075 * (m - 12);
  const double gamma = m <= 12 ? 0.36 : m >= 20 ? 0.04 : 0.36 - 0.04 * (m - 12);
  const double sigma = 1.45 - 0.20 * std::cos(b) * std::cos(l);
  const double disc = 925 * std::pow(10.0, 0.035 * (m - 15.75)) / std::pow(1 + std::pow(10.0, -0.132 * (m - 15.75)), 3.0) /
                      std::pow(std::sin(b) - mu * std::cos(b) * std::cos(l), 3 - 5 * gamma);
  const double spheroid = 1050 * std::pow(10.0, 0.087 * (m - 17.5)) /
                          std::pow(1 + std::pow(10.0, -0.180 * (m - 17.5)), 2.5) /
                          std::pow(1 - std::cos(b) * std::cos(l), sigma);
  return disc + spheroid;
}

// Galactic (l, b) to J2000 right ascension (hours) and declination (degrees).
void GalacticToEquatorial(double lDeg, double bDeg, double &raHours, double &decDeg) {
  const double raP = 192.85948 * kD2R, decP = 27.12825 * kD2R, lNcp = 122.93192 * kD2R;
  const double l = lDeg * kD2R, b = bDeg * kD2R;
  const double sinDec = std::sin(b) * std::sin(decP) + std::cos(b) * std::cos(decP) * std::cos(lNcp - l);
  const double y = std::cos(b) * std::sin(lNcp - l);
  const double x = std::sin(b) * std::cos(decP) - std::cos(b) * std::sin(decP) * std::cos(lNcp - l);
  raHours = std::fmod((raP + std::atan2(y, x)) / kD2R / 15 + 48, 24.0);
  decDeg = std::asin(sinDec) / kD2R;
}

double Separation(double ra1Hours, double dec1, double ra2Hours, double dec2) {
  const double c = std::sin(dec1 * kD2R) * std::sin(dec2 * kD2R) +
                   std::cos(dec1 * kD2R) * std::cos(dec2 * kD2R) * std::cos((ra1Hours - ra2Hours) * 15 * kD2R);
  return std::acos(std::clamp(c, -1.0, 1.0)) / kD2R;
}

// V magnitudes of the field stars within a disc of the instrument catalogue; cluster members (the stars at
// a cluster's distance, `skipDistance`) are left out.
std::vector<float> StarsInDisc(double raHours, double decDeg, double radiusDeg, std::array<float, 2> skipDistance) {
  ScriptedPrompter prompter;
  GSCRgnsTblObj regions(InstrumentDir(), prompter);
  FieldSpec f;
  const double halfRA = radiusDeg / 15 / std::max(std::cos((std::fabs(decDeg) + radiusDeg) * kD2R), 0.05);
  f.minRA = raHours - halfRA;
  f.maxRA = raHours + halfRA;
  f.minDec = decDeg - radiusDeg;
  f.maxDec = decDeg + radiusDeg;
  f.limitMag = 20;
  RegionList list;
  regions.SelectRegions(f, list);
  NewGSCFieldObj field(InstrumentDir(), prompter);
  field.ReadStars(f, list);
  std::vector<float> v;
  for (const FieldStarRec &s : field.stars) {
    if (s.kind != kKindStar || s.vMag >= 30) continue;
    if (s.extra >= skipDistance[0] && s.extra <= skipDistance[1]) continue;
    if (Separation(s.ra, s.dec, raHours, decDeg) <= radiusDeg) v.push_back(s.vMag);
  }
  return v;
}

struct CountField {
  const char *name;
  double l, b, radius;
  std::array<float, 2> cluster; // distance range (pc) of a cluster's members in the field, else {1, 0}
};

TEST(DataStarCounts, CountsByMagnitudeAtSeveralLatitudesAgainstBahcallSoneira) {
  STELO_NEEDS_DATA(CatalogueBuilt(), "the star catalogue has not been built (target stelo_data)");
  const bool quick = QuickSky();
  // Away from the bulge (the model holds at |b| >= 20), north and south, at three longitudes. The quick sky
  // holds full depth only in its three discs: of these fields the north galactic pole and the field around
  // the Pleiades (b = -23.5; its members, at the cluster's 136 pc, left out) lie inside them.
  const std::vector<CountField> fields{
      {"north galactic pole", 0, 90, 1.8, {1, 0}},
      {"Pleiades field", 166.57, -23.52, 2.8, {128, 145}},
      {"south galactic pole", 0, -90, 1.8, {1, 0}},
      {"l 90, b +30", 90, 30, 1.8, {1, 0}},
      {"l 180, b +45", 180, 45, 1.8, {1, 0}},
      {"l 270, b -30", 270, -30, 1.8, {1, 0}},
      {"l 180, b -60", 180, -60, 1.8, {1, 0}},
      {"l 45, b +60", 45, 60, 1.8, {1, 0}},
  };
  int compared = 0;
  for (const CountField &c : fields) {
    SCOPED_TRACE(c.name);
    double ra, dec;
    GalacticToEquatorial(c.l, c.b, ra, dec);
    if (quick) {
      bool inside = false;
      for (const databuild::SkyDisc &d : databuild::kQuickRegions)
        inside = inside || Separation(ra, dec, d.raDeg / 15, d.decDeg) + c.radius <= d.radiusDeg + 1e-6;
      if (!inside) {
        std::printf("[ STAR COUNTS ] %s: not built in the quick sky, skipped\n", c.name);
        continue;
      }
    }
    const std::vector<float> v = StarsInDisc(ra, dec, c.radius, c.cluster);
    const double area = 2 * std::numbers::pi * (1 - std::cos(c.radius * kD2R)) / (kD2R * kD2R);
    std::printf("[ STAR COUNTS ] %s (RA %.3f h, Dec %+.2f, %.1f deg2): per deg2, catalogue / Bahcall-Soneira\n", c.name,
                ra, dec, area);
    // One-magnitude bins from V 13 to 15 and all stars to V 15, where the modelled stars make the counts. (Brighter
    // than V 12 the real Tycho-2 and Hipparcos stars are the truth; there eq. B1 falls short of them, by a factor
    // of about 2 at V 8-11 towards the pole.) Only what holds enough stars for Poisson noise under 10 % counts.
    auto compare = [&](const char *what, double lo, double hi) {
      const double n = static_cast<double>(std::count_if(v.begin(), v.end(), [&](float x) { return x >= lo && x < hi; }));
      const double model = BahcallSoneiraBrighterThan(hi, c.l, c.b) - (lo > 0 ? BahcallSoneiraBrighterThan(lo, c.l, c.b) : 0);
      std::printf("[ STAR COUNTS ]   %-12s %7.1f / %7.1f\n", what, n / area, model);
      if (model * area < 100) return;
      EXPECT_NEAR(n / area / model, 1.0, 0.30) << what;
      ++compared;
    };
    compare("13 <= V < 14", 13, 14);
    compare("14 <= V < 15", 14, 15);
    compare("V < 15", 0, 15);
  }
  EXPECT_GE(compared, quick ? 6 : 20);
}

// Where the real catalogues are complete the field-star model must add (almost) nothing: brighter than V 11 towards
// the north galactic pole the catalogue holds the real stars. Within 1.8 deg of the pole the Hipparcos list and the
// Tycho-2 subset (complete there) hold 93 different stars of V < 11 (counted from data/sources, Tycho VT taken to V
// with a mean B - V of 0.75): 9.1 per square degree.
TEST(DataStarCounts, BrighterThanV11TowardsThePoleTheRealStarsAreNotPaddedWithModelledOnes) {
  STELO_NEEDS_DATA(CatalogueBuilt(), "the star catalogue has not been built (target stelo_data)");
  double ra, dec;
  GalacticToEquatorial(0, 90, ra, dec);
  const double radius = 1.8;
  const std::vector<float> v = StarsInDisc(ra, dec, radius, {1, 0});
  const double area = 2 * std::numbers::pi * (1 - std::cos(radius * kD2R)) / (kD2R * kD2R);
  const double n = static_cast<double>(std::count_if(v.begin(), v.end(), [](float x) { return x < 11; }));
  std::printf("[ STAR COUNTS ] north galactic pole, V < 11: %.1f per deg2 (real stars 9.1)\n", n / area);
  EXPECT_NEAR(n / area, 9.1, 9.1 * 0.15);
}

} // namespace
} // namespace stelo
