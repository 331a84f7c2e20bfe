// The built naked-eye star file: every Bright Star Catalogue star with a position down to V = 7.0, in
// catalogue order, with the bright stars where the catalogue has them.
#include <cmath>

#include <gtest/gtest.h>

#include "DataRequirement.h"
#include "foundations/PathUt.h"
#include "sky/Nkd_Eye.h"

namespace stelo {
namespace {

TEST(NakedEyeData, TheBuiltFileHoldsTheBrightStarCatalogue) {
  const std::string path = std::string(STELO_PROGRAM_DIR) + kNakedEyeFileName;
  STELO_NEEDS_DATA(FileExists(path), path << " not built");
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(path, bytes), 0);
  std::vector<NakedEyeStarRec> stars;
  ASSERT_TRUE(DecodeNakedEyeFile(bytes, stars));
  EXPECT_EQ(stars.size(), 9050u);
  int visible = 0;
  for (const NakedEyeStarRec &s : stars) {
    EXPECT_TRUE(s.ra >= 0 && s.ra < 24) << s.ra;
    EXPECT_TRUE(s.dec >= -90 && s.dec <= 90) << s.dec;
    EXPECT_LE(s.v, 7.0f);
    visible += s.v <= 5.5f;
  }
  EXPECT_NEAR(visible, 2850, 150) << "about 2,800 stars to V 5.5 over the whole sky";
  // Catalogue order: HR 1903 (Alnilam) comes before HR 2061 (Betelgeuse); Sirius is the brightest.
  auto index = [&](double ra, double dec) {
    for (size_t i = 0; i < stars.size(); ++i)
      if (std::fabs(stars[i].ra - ra) < 2e-5 && std::fabs(stars[i].dec - dec) < 2e-4) return static_cast<int>(i);
    return -1;
  };
  const int alnilam = index(5 + 36 / 60.0 + 12.8 / 3600, -(1 + 12 / 60.0 + 7 / 3600.0));
  const int betelgeuse = index(5 + 55 / 60.0 + 10.3 / 3600, 7 + 24 / 60.0 + 25 / 3600.0);
  ASSERT_GE(alnilam, 0);
  ASSERT_GE(betelgeuse, 0);
  EXPECT_LT(alnilam, betelgeuse);
  EXPECT_FLOAT_EQ(stars[alnilam].v, 1.70f);
  float brightest = 99;
  for (const NakedEyeStarRec &s : stars) brightest = std::min(brightest, s.v);
  EXPECT_FLOAT_EQ(brightest, -1.46f);
}

} // namespace
} // namespace stelo
