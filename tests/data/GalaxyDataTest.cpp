// Tests of the installed galaxy, quasar and variable-star catalogues built from OpenNGC, 2MRS, SDSS DR14, Véron-Cetty & Véron and the GCVS.
#include <gtest/gtest.h>

#include "DataRequirement.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/PathUt.h"
#include "sky/GlxyCat.h"

namespace stelo {
namespace {

const std::string kProgramDir = STELO_PROGRAM_DIR;

std::vector<GalaxyCatRec> LoadGalaxies() {
  std::string bytes;
  EXPECT_EQ(ReadFileBytes(ProgramPath(kProgramDir) + "KEPO_GLX.DAT", bytes), 0);
  EXPECT_EQ(bytes.size() % kGalaxyCatRecSize, 0u);
  std::vector<GalaxyCatRec> out;
  for (size_t i = 0; i + kGalaxyCatRecSize <= bytes.size(); i += kGalaxyCatRecSize)
    out.push_back(ReadGalaxyCatRec(reinterpret_cast<const uint8_t *>(bytes.data()) + i));
  return out;
}

double SeparationArcsec(double ra1h, double dec1, double ra2h, double dec2) {
  const double d = std::numbers::pi / 180;
  const double s = std::sin((dec2 - dec1) * d / 2), t = std::sin((ra2h - ra1h) * 15 * d / 2);
  return 2 * std::asin(std::sqrt(s * s + std::cos(dec1 * d) * std::cos(dec2 * d) * t * t)) / d * 3600;
}

TEST(DataGalaxies, CatalogueIsSortedIndexedAndHoldsNGC4889AtItsRedshift) {
  STELO_NEEDS_DATA(FileExists(ProgramPath(kProgramDir) + "KEPO_GLX.DAT"), "KEPO_GLX.DAT has not been built");
  const std::vector<GalaxyCatRec> g = LoadGalaxies();
  // OpenNGC (~9,400 with redshifts) + 2MRS (43,507) + SDSS (4,998), less the galaxies in two catalogues.
  EXPECT_GT(g.size(), 45000u);
  EXPECT_LT(g.size(), 58000u);
  for (size_t i = 1; i < g.size(); ++i) ASSERT_FALSE(GalaxyCatLess(g[i], g[i - 1])) << "record " << i;
  std::string ndx;
  ASSERT_EQ(ReadFileBytes(ProgramPath(kProgramDir) + "KEPO_GLX.NDX", ndx), 0);
  ASSERT_EQ(ndx.size(), 24u * kGalaxyIndexRecSize);
  const std::vector<GalaxyIndexRec> expected = MakeGalaxyIndex(g);
  for (int h = 0; h < 24; ++h) {
    const GalaxyIndexRec r = ReadGalaxyIndexRec(reinterpret_cast<const uint8_t *>(ndx.data()) + h * 8);
    EXPECT_EQ(r.hour, h);
    EXPECT_EQ(r.first, expected[h].first);
  }
  struct Case {
    const char *name;
    double z, v, major;
    int T;
  } cases[] = {{"NGC 4889", 0.0217, 11.45, 2.59, -5}, {"NGC 4874", 0.0239, 11.83, 2.29, -5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const GalaxyCatRec *found = nullptr;
    for (const GalaxyCatRec &r : g)
      if (GalaxyRecName(r) == c.name) found = found ? (ADD_FAILURE() << "listed twice", found) : &r;
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->z, c.z, 0.0005);
    EXPECT_NEAR(found->mag, c.v, 0.5);
    EXPECT_NEAR(found->majorDiam, c.major, 0.6);
    EXPECT_EQ(found->T, c.T);
    EXPECT_NEAR(found->ra, 13.0, 0.05);
    EXPECT_NEAR(found->dec, 27.97, 0.05);
  }
}

TEST(DataGalaxies, EveryGalaxyOfThe2MRSStripThroughComaIsInTheCatalogueOnce) {
  STELO_NEEDS_DATA(FileExists(ProgramPath(kProgramDir) + "KEPO_GLX.DAT"), "KEPO_GLX.DAT has not been built");
  std::ifstream in(std::string(STELO_SOURCES_DIR) + "/galaxies_2mrs/2mrs_slice_ra8h-17h_dec26.5-32.5.csv");
  ASSERT_TRUE(in) << "the 2MRS strip is missing from data/sources/galaxies_2mrs";
  std::string line;
  std::getline(in, line);
  struct Row {
    double ra, dec, z;
  };
  std::vector<Row> strip;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string name, ra, dec, cz, z;
    std::getline(ss, name, ',');
    std::getline(ss, ra, ',');
    std::getline(ss, dec, ',');
    std::getline(ss, cz, ',');
    std::getline(ss, z, ',');
    strip.push_back({std::stod(ra) / 15, std::stod(dec), std::stod(z)});
  }
  EXPECT_EQ(strip.size(), 981u);

  const std::vector<GalaxyCatRec> g = LoadGalaxies();
  std::vector<const GalaxyCatRec *> inStrip;
  for (const GalaxyCatRec &r : g)
    if (r.ra >= 8 && r.ra <= 17 && r.dec >= 26.5 && r.dec <= 32.5) inStrip.push_back(&r);
  // The strip also holds OpenNGC and SDSS galaxies that 2MRS does not have.
  EXPECT_GE(inStrip.size(), 981u);
  int found = 0, twice = 0;
  for (const Row &row : strip) {
    int matches = 0;
    for (const GalaxyCatRec *r : inStrip)
      if (std::fabs(r->z - row.z) < 0.002 && SeparationArcsec(r->ra, r->dec, row.ra, row.dec) < 30) ++matches;
    found += matches > 0;
    twice += matches > 1;
  }
  EXPECT_EQ(found, 981);
  EXPECT_LE(twice, 5); // close pairs of galaxies at one redshift, not copies
}

TEST(DataGalaxies, QuasarsHaveRealRedshiftsAndFlaggedColours) {
  const std::string path = ProgramPath(kProgramDir) + "KEPO_QSO.DAT";
  STELO_NEEDS_DATA(FileExists(path), "KEPO_QSO.DAT has not been built");
  std::vector<QSOCatRec> q;
  int io = 0;
  ASSERT_TRUE(ReadQSOCatalogue(path, q, io));
  EXPECT_GE(q.size(), 6514u);
  EXPECT_LE(q.size(), 6514u + 850u);
  int bvAssigned = 0, ubAssigned = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    if (i > 0) {
      ASSERT_LE(q[i - 1].ra, q[i].ra);
    }
    EXPECT_GE(q[i].z, 0);
    EXPECT_LT(q[i].bMinusV, 30);
    EXPECT_LT(q[i].uMinusB, 30);
    bvAssigned += q[i].bvAssigned;
    ubAssigned += q[i].ubAssigned;
  }
  EXPECT_GT(bvAssigned, 1000);
  EXPECT_LT(bvAssigned, 3000);
  EXPECT_GT(ubAssigned, 5000);
  const QSOCatRec *c273 = nullptr;
  for (const QSOCatRec &r : q)
    if (std::fabs(r.ra - 12.4853) < 0.002 && std::fabs(r.dec - 2.0524) < 0.01) c273 = &r;
  ASSERT_NE(c273, nullptr) << "3C 273";
  EXPECT_NEAR(c273->z, 0.158, 0.002);
  EXPECT_NEAR(c273->v, 12.9, 0.3);
}

TEST(DataGalaxies, VariablesAreTheGCVSHipparcosStarsWithTheirEphemerides) {
  const std::string path = ProgramPath(kProgramDir) + "KEPO_VStrs.DAT";
  STELO_NEEDS_DATA(FileExists(path), "KEPO_VStrs.DAT has not been built");
  std::vector<VarStarCatRec> v;
  int io = 0;
  ASSERT_TRUE(ReadVarStarCatalogue(path, v, io));
  EXPECT_EQ(v.size(), 6862u);
  int dcep = 0, mira = 0, withPeriod = 0;
  const VarStarCatRec *delCep = nullptr;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i > 0) {
      ASSERT_LE(v[i - 1].ra, v[i].ra);
    }
    dcep += v[i].VarType == "DCEP";
    mira += v[i].VarType == "M";
    withPeriod += v[i].Period > 0;
    if (v[i].name == "del Cep") delCep = &v[i];
    for (unsigned char c : v[i].name) EXPECT_LT(c, 0x80) << v[i].name;
  }
  EXPECT_EQ(dcep, 214);
  EXPECT_EQ(mira, 236);
  EXPECT_GT(withPeriod, 2900);
  ASSERT_NE(delCep, nullptr);
  EXPECT_EQ(delCep->VarType, "DCEP");
  EXPECT_NEAR(static_cast<double>(delCep->Period), 5.366208, 1e-6);
  EXPECT_NEAR(static_cast<double>(delCep->Epoch), 2455479.905, 1e-3);
  EXPECT_FLOAT_EQ(delCep->MaxMag, 3.48f);
  EXPECT_FLOAT_EQ(delCep->MinMag, 4.37f);
  EXPECT_EQ(delCep->RisePct, 25);
  EXPECT_EQ(delCep->SpecText, "F5Ib-G1Ib");
  EXPECT_EQ(delCep->MagBand, "V");
}

} // namespace
} // namespace stelo
