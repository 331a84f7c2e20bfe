// Tests of the generated spectral types and intrinsic colours, and of the zone file builder.
#include "catalogue_tools/FlMrgDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "foundations/BinaryIO.h"
#include "foundations/PathUt.h"

namespace stelo {
namespace {

int16_t Millis(double v) { return static_cast<int16_t>(std::lround(1000.0 * v)); }

struct ColourCase {
  const char *what;
  SpectralTypeCode code;
  double bMinusV, uMinusB;
};

TEST(IntrinsicColours, TableLookupsAndInterpolation) {
  const ColourCase cases[] = {
      {"G5 III, first giant row", 50503000, 0.86, 0.56},
      {"B5 III, midway I and V", 20503000, -0.135, -0.65},
      {"G3 V, a third G2..G5", 50305000, 0.63 + 0.05 / 3, 0.12 + 0.08 / 3},
      {"G5 II, midway I and III", 50502000, (1.02 + 0.86) / 2, (0.83 + 0.56) / 2},
      {"B5 II, midway I and the I/V midpoint", 20502000, (-0.10 + -0.135) / 2, (-0.72 + -0.65) / 2},
      {"K0 IV, midway III and V", 60004000, (1.00 + 0.81) / 2, (0.84 + 0.45) / 2},
      {"K0 VI, beyond V", 60006000, 1.00 + 1.5 * (0.81 - 1.00), 0.84 + 1.5 * (0.45 - 0.84)},
      {"K0 without luminosity: V", 60000000, 0.81, 0.45},
      {"O5 I below the I table: O9 I", 10501000, -0.27, -1.13},
      {"O4 V below the V table: O5 V", 10405000, -0.33, -1.19},
      {"M5 V, last row", 70505000, 1.64, 1.24},
      {"M8 III above the table: M5 III", 70803000, 1.63, 1.58},
      {"A V without subclass: key 3099", 30995000, 0.15 + 49.0 / 950 * 0.15, 0.10 + 49.0 / 950 * -0.07},
      {"B0 V exact", 20005000, -0.30, -1.08},
      {"F8 I exact", 40801000, 0.56, 0.41},
      {"code 0: V table below its first row", 0, -0.33, -1.19},
  };
  for (const auto &c : cases) {
    const auto [bv, ub] = IntrinsicColours(c.code);
    EXPECT_NEAR(bv, c.bMinusV, 1e-12) << c.what;
    EXPECT_NEAR(ub, c.uMinusB, 1e-12) << c.what;
  }
  const auto [g3bv, g3ub] = IntrinsicColours(ParseSpectralType("G3 V"));
  EXPECT_NEAR(g3bv, 0.6467, 5e-5);
  EXPECT_NEAR(g3ub, 0.1467, 5e-5);
}

// B-V of every table reddens along the spectral sequence: a check on the transcribed numbers.
TEST(IntrinsicColours, BMinusVRisesAlongEachTable) {
  for (auto table : {std::span<const IntrinsicColourRow>(kMainSequenceColours),
                     std::span<const IntrinsicColourRow>(kSupergiantColours),
                     std::span<const IntrinsicColourRow>(kGiantColours)})
    for (size_t i = 1; i < table.size(); ++i) {
      EXPECT_GT(table[i].key, table[i - 1].key);
      EXPECT_GT(table[i].bMinusV, table[i - 1].bMinusV) << table[i].key;
    }
  EXPECT_EQ(kSupergiantColours.front().key, 1090);
  EXPECT_EQ(kGiantColours.front().key, 5050);
}

GeneratedStarFields Star(SpectralTypeCode code, int16_t bv, int16_t ub, uint8_t flags = 0) {
  return GeneratedStarFields{code, bv, ub, flags};
}

TEST(GenerateStar, KnownTypeGetsMissingUMinusB) {
  UniformRandom rng(7);
  GeneratedStarFields s = Star(50205000, 650, kUnknownColour);
  EXPECT_TRUE(GenerateStar(s, rng));
  EXPECT_EQ(s.spectralCode, 50205000);
  EXPECT_EQ(s.bMinusV, 650);
  EXPECT_EQ(s.uMinusB, 120);
  EXPECT_EQ(s.flags, kUMinusBAssigned);
}

TEST(GenerateStar, CompleteStarsAreLeftAlone) {
  UniformRandom rng(7);
  for (SpectralTypeCode code : {50205000, 60000000, 20506100}) {
    GeneratedStarFields s = Star(code, 812, 455, 0x40);
    EXPECT_FALSE(GenerateStar(s, rng)) << code;
    EXPECT_EQ(s.spectralCode, code);
    EXPECT_EQ(s.bMinusV, 812);
    EXPECT_EQ(s.uMinusB, 455);
    EXPECT_EQ(s.flags, 0x40);
  }
}

TEST(GenerateStar, MissingTypeAndColoursAreAllGenerated) {
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    UniformRandom rng(seed);
    GeneratedStarFields s = Star(0, kUnknownColour, kUnknownColour);
    ASSERT_TRUE(GenerateStar(s, rng));
    ASSERT_NE(s.spectralCode, 0);
    EXPECT_EQ(s.flags, kSpectralTypeAssigned | kLuminosityAssigned | kBMinusVAssigned | kUMinusBAssigned);
    const auto [bv, ub] = IntrinsicColours(s.spectralCode);
    EXPECT_EQ(s.bMinusV, Millis(bv)) << s.spectralCode;
    EXPECT_EQ(s.uMinusB, Millis(ub)) << s.spectralCode;
    EXPECT_EQ(PeculiarityOf(s.spectralCode), 0);
  }
}

TEST(GenerateStar, MissingTypeWithMeasuredColoursKeepsColours) {
  UniformRandom rng(3);
  GeneratedStarFields s = Star(0, 1234, -567);
  ASSERT_TRUE(GenerateStar(s, rng));
  EXPECT_NE(s.spectralCode, 0);
  EXPECT_EQ(s.bMinusV, 1234);
  EXPECT_EQ(s.uMinusB, -567);
  EXPECT_EQ(s.flags, kSpectralTypeAssigned | kLuminosityAssigned);
}

TEST(GenerateStar, MissingLuminosityClassIsGenerated) {
  std::map<int, int> seen;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    UniformRandom rng(seed);
    GeneratedStarFields s = Star(60000000, 800, kUnknownColour, kSpectralTypeAssigned);
    ASSERT_TRUE(GenerateStar(s, rng));
    EXPECT_EQ(SpectralClassOf(s.spectralCode), 60);
    EXPECT_EQ(SubclassTenthsOf(s.spectralCode), 0);
    const int lum = LuminosityOf(s.spectralCode);
    ASSERT_TRUE(lum == 10 || lum == 30 || lum == 50) << lum;
    ++seen[lum];
    EXPECT_EQ(s.flags, kLuminosityAssigned | kUMinusBAssigned) << "bit 1 is cleared for a known class";
    EXPECT_EQ(s.bMinusV, 800);
    EXPECT_EQ(s.uMinusB, Millis(IntrinsicColours(s.spectralCode).second));
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST(GenerateStar, OddLuminosityCodesGetANewClassButKeepTheirType) {
  // Luminosity codes outside 10..50 (here 0-Ia, 8, and a subdwarf prefix) are marked as assigned.
  UniformRandom rng(11);
  GeneratedStarFields s = Star(20500900, 100, kUnknownColour); // B5 0-Ia
  ASSERT_TRUE(GenerateStar(s, rng));
  EXPECT_EQ(s.spectralCode / 10000, 2050);
  EXPECT_TRUE(s.flags & kLuminosityAssigned);
  GeneratedStarFields sd = Star(20506100, kUnknownColour, 100); // sdB5: the prefix stays
  ASSERT_TRUE(GenerateStar(sd, rng));
  EXPECT_EQ(sd.spectralCode, 20506100);
  EXPECT_EQ(sd.flags, kLuminosityAssigned | kBMinusVAssigned);
  EXPECT_EQ(sd.bMinusV, Millis(IntrinsicColours(20506100).first));
}

TEST(GenStarsObj, CumulativeBoundaries) {
  EXPECT_EQ(GenStarsObj::ClassIndexFor(0.0), 0);
  EXPECT_EQ(GenStarsObj::ClassIndexFor(0.01), 0);
  EXPECT_EQ(GenStarsObj::ClassIndexFor(0.0100001), 1);
  EXPECT_EQ(GenStarsObj::ClassIndexFor(0.6), 4);
  EXPECT_EQ(GenStarsObj::ClassIndexFor(0.9999999), 6);
  EXPECT_EQ(GenStarsObj::LuminosityIndexFor(0.05), 0);
  EXPECT_EQ(GenStarsObj::LuminosityIndexFor(0.2), 1);
  EXPECT_EQ(GenStarsObj::LuminosityIndexFor(0.3000001), 2);
}

// The drawn types follow the distribution: class and luminosity frequencies within 5 standard errors,
// subclasses only inside each class's range and every one of them drawn.
TEST(GenStarsObj, DrawnTypesFollowTheDistribution) {
  constexpr int kDraws = 200000;
  UniformRandom rng(20240611);
  const std::map<int, double> classP{{10, 0.01}, {20, 0.04}, {30, 0.10}, {40, 0.15},
                                     {50, 0.30}, {60, 0.30}, {70, 0.10}};
  const std::map<int, double> lumP{{10, 0.05}, {30, 0.25}, {50, 0.70}};
  const std::map<int, std::pair<int, int>> range{{10, {4, 8}}, {20, {0, 8}}, {30, {0, 8}}, {40, {0, 8}},
                                                 {50, {0, 8}}, {60, {0, 8}}, {70, {0, 4}}};
  std::map<int, int> classN, lumN;
  std::map<int, std::map<int, int>> subN;
  for (int i = 0; i < kDraws; ++i) {
    const SpectralTypeCode code = ParseSpectralType(GenStarsObj::RandomSpectralType(rng));
    ++classN[SpectralClassOf(code)];
    ++lumN[LuminosityOf(code)];
    ++subN[SpectralClassOf(code)][SubclassTenthsOf(code) / 10];
  }
  auto check = [](const std::map<int, double> &p, std::map<int, int> &n, const char *what) {
    EXPECT_EQ(n.size(), p.size()) << what;
    for (const auto &[key, prob] : p) {
      const double sigma = std::sqrt(prob * (1 - prob) / kDraws);
      EXPECT_NEAR(n[key] / double(kDraws), prob, 5 * sigma) << what << ' ' << key;
    }
  };
  check(classP, classN, "class");
  check(lumP, lumN, "luminosity");
  for (const auto &[cls, subs] : subN) {
    const auto [lo, hi] = range.at(cls);
    EXPECT_EQ(subs.begin()->first, lo) << cls;
    EXPECT_EQ(subs.rbegin()->first, hi) << cls;
    EXPECT_EQ(static_cast<int>(subs.size()), hi - lo + 1) << cls;
  }
}

std::vector<uint8_t> ZoneRecord(int32_t ra, int32_t dec, SpectralTypeCode code, int16_t bv, int16_t ub,
                                uint8_t flags, const std::string &name) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  w.i32(ra).i32(dec).i32(code).i16(9876).i16(bv).i16(ub).i16(123).u8(flags).strN(name, 5);
  return out;
}

TEST(GenerateStar, RecordsChangeOnlyTheGeneratedFields) {
  std::vector<uint8_t> buf = ZoneRecord(11, 22, 50205000, 650, kUnknownColour, 0, "A1");
  const auto complete = ZoneRecord(33, 44, 60003000, 1000, 840, 0, "B2");
  buf.insert(buf.end(), complete.begin(), complete.end());
  ASSERT_EQ(buf.size(), 2 * kZoneRecordSize);
  buf.push_back(0xEE); // a stray byte stays
  UniformRandom rng(1);
  EXPECT_EQ(GenerateStarsInRecords(buf, rng), 1);
  std::vector<uint8_t> expected = ZoneRecord(11, 22, 50205000, 650, 120, kUMinusBAssigned, "A1");
  expected.insert(expected.end(), complete.begin(), complete.end());
  expected.push_back(0xEE);
  EXPECT_EQ(buf, expected);
  const GeneratedStarFields f = GeneratedFieldsOfRecord(buf.data());
  EXPECT_EQ(f.spectralCode, 50205000);
  EXPECT_EQ(f.uMinusB, 120);
}

class ZoneBuilderTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("stelo_zone_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string &name) const { return ProgramPath(dir_.string()) + name; }
  void Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  }
  std::filesystem::path dir_;
};

TEST_F(ZoneBuilderTest, MergesRegionsSortedByRightAscensionThenDeclination) {
  std::vector<uint8_t> a, b;
  for (auto rec : {ZoneRecord(500, 3, 0, 0, 0, 0, "a1"), ZoneRecord(100, 9, 0, 0, 0, 0, "a2"),
                   ZoneRecord(500, -7, 0, 0, 0, 0, "a3")})
    a.insert(a.end(), rec.begin(), rec.end());
  for (auto rec : {ZoneRecord(-20, 0, 0, 0, 0, 0, "b1"), ZoneRecord(500, 3, 0, 0, 0, 0, "b2")})
    b.insert(b.end(), rec.begin(), rec.end());
  Write("0001.BIN", a);
  Write("0002.BIN", b);
  Write("0003.BIN", {});
  int io = -1;
  ASSERT_TRUE(BuildZoneFile({Path("0001.BIN"), Path("0002.BIN"), Path("0003.BIN")}, Path("N0000.DAT"), &io));
  EXPECT_EQ(io, 0);
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(Path("N0000.DAT"), bytes), 0);
  ASSERT_EQ(bytes.size(), 5 * kZoneRecordSize);
  std::vector<std::string> names;
  ByteReader r(bytes);
  for (size_t i = 0; i < 5; ++i) {
    r.seek(i * kZoneRecordSize + 21);
    names.push_back(r.strN(5));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"b1", "a2", "a3", "a1", "b2"}));
}

TEST_F(ZoneBuilderTest, UnreadableOrPartialRegionLeavesNoZoneFile) {
  Write("0001.BIN", ZoneRecord(1, 2, 0, 0, 0, 0, "x"));
  int io = 0;
  EXPECT_FALSE(BuildZoneFile({Path("0001.BIN"), Path("MISSING.BIN")}, Path("Z.DAT"), &io));
  EXPECT_EQ(io, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Z.DAT"));
  auto partial = ZoneRecord(1, 2, 0, 0, 0, 0, "x");
  partial.pop_back();
  Write("0002.BIN", partial);
  EXPECT_FALSE(BuildZoneFile({Path("0002.BIN")}, Path("Z.DAT"), &io));
  EXPECT_EQ(io, 100);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Z.DAT"));
}

} // namespace
} // namespace stelo
