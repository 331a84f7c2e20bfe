// Tests of the installed prepared hot list "Pleiades.HTL": real members named as the star catalogue names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundations/PathUt.h"
#include "DataRequirement.h"
#include "sky/Star_Cat.h"
#include "telescope/HotList.h"

namespace stelo {
namespace {

const std::string kProgramDir = STELO_PROGRAM_DIR;

TEST(DataHotLists, PleiadesEntriesAreCatalogueStarsOfTheClusterFromTheBrightestToFourteenth) {
  const std::string path = ProgramPath(kProgramDir) + "Pleiades.HTL";
  STELO_NEEDS_DATA(FileExists(path), "Pleiades.HTL has not been built (target stelo_data)");
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(path, bytes), 0);
  std::vector<HotListRec> recs;
  ASSERT_EQ(DecodeHotListFile(bytes, recs), 0);
  ASSERT_GE(recs.size(), 30u);
  ASSERT_LE(recs.size(), 60u);

  // Zone files, read once each, indexed by star number.
  std::map<std::string, std::map<std::string, StarZoneRec>> zones;
  auto zoneRecs = [&](const std::string &zone) -> const std::map<std::string, StarZoneRec> & {
    auto it = zones.find(zone);
    if (it != zones.end()) return it->second;
    std::map<std::string, StarZoneRec> byNumber;
    std::string z;
    const int k = ZoneOfName(zone);
    if (k > 0 && ReadFileBytes(ProgramPath(kProgramDir + "CGSC") + ZoneFileName(k), z) == 0)
      for (size_t at = 0; at + kStarZoneRecSize <= z.size(); at += kStarZoneRecSize) {
        StarZoneRec r = ReadStarZoneRec(reinterpret_cast<const uint8_t *>(z.data() + at));
        byNumber.emplace(r.number, r);
      }
    return zones.emplace(zone, std::move(byNumber)).first->second;
  };

  std::set<std::string> names;
  std::vector<double> mags;
  bool alcyone = false;
  for (const HotListRec &h : recs) {
    SCOPED_TRACE(h.Name + " " + h.Comment);
    EXPECT_TRUE(names.insert(h.Name).second) << "name twice";
    ASSERT_EQ(h.Name.size(), 11u);
    ASSERT_EQ(h.Name[5], '-');
    const auto &zone = zoneRecs(h.Name.substr(0, 5));
    auto it = zone.find(h.Name.substr(6));
    ASSERT_NE(it, zone.end()) << "no such star in the catalogue";
    const StarZoneRec &s = it->second;
    EXPECT_NEAR(static_cast<double>(h.RA), s.ra / 1e7, 1e-9);
    EXPECT_NEAR(static_cast<double>(h.Dec), s.dec / 1e5, 1e-9);
    // Within a degree of the cluster centre (56.75, +24.12).
    const double dRA = (static_cast<double>(h.RA) * 15 - 56.75) * std::cos(24.12 * M_PI / 180);
    const double dDec = static_cast<double>(h.Dec) - 24.12;
    EXPECT_LT(std::hypot(dRA, dDec), 1.01);
    // The comment opens with the catalogue magnitude.
    const double v = s.vMag / 1000.0;
    ASSERT_EQ(h.Comment.rfind("V=", 0), 0u);
    EXPECT_NEAR(std::stod(h.Comment.substr(2)), v, 0.006);
    mags.push_back(v);
    if (h.Comment.find("Alcyone") != std::string::npos) {
      alcyone = true;
      EXPECT_NEAR(v, 2.85, 0.03);
    }
  }
  EXPECT_TRUE(alcyone);
  std::sort(mags.begin(), mags.end());
  EXPECT_LT(mags.front(), 3.0);
  EXPECT_GT(mags.back(), 13.5);
  EXPECT_LE(mags.back(), 14.3);
  // A good spread: no gap of more than one magnitude between consecutive entries.
  for (size_t i = 1; i < mags.size(); ++i) EXPECT_LE(mags[i] - mags[i - 1], 1.0) << "gap after V " << mags[i - 1];
  // The list is in right ascension order as the program sorts it.
  EXPECT_TRUE(std::is_sorted(recs.begin(), recs.end(), [](const HotListRec &a, const HotListRec &b) { return a.RA < b.RA; }));
}

} // namespace
} // namespace stelo
