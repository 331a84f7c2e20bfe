// The "Database Update" runs: generated types and colours over the region files, the zone builder with its
// progress and cancel, and the round trip from built zone files to region files and back.
#include "catalogue_tools/CatUpdate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DataRequirement.h"
#include "ScratchDir.h"
#include "catalogue_tools/FlMrgDlg.h"
#include "catalogue_tools/ZonePack.h"
#include "foundations/PathUt.h"
#include "foundations/Random.h"
#include "help/Progress.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

namespace fs = std::filesystem;

// Records what a run tells its progress window; answers Yes to the cancel question at the given update.
class RecordingGauge : public ProgressGauge {
public:
  int cancelAtUpdate = -1;
  std::string title, question;
  std::vector<double> updates;
  std::vector<double> restarts;
  bool finished = false;
  void Begin(const std::string &t, const std::string &, double total, const std::string &q) override {
    title = t;
    question = q;
    EXPECT_EQ(total, kRegionCount);
    running_ = true;
  }
  void Update(const std::string &, const std::string &countText, double count) override {
    EXPECT_EQ(countText, std::to_string(static_cast<int>(count)));
    updates.push_back(count);
    if (static_cast<int>(updates.size()) == cancelAtUpdate) running_ = false;
  }
  void Restart(double count) override { restarts.push_back(count); }
  void Finish() override { finished = true; }
  bool Running() const override { return running_; }

private:
  bool running_ = false;
};

struct RegionTree {
  fs::path root = test::ScratchDir("catupdate");
  RegionTree() {
    fs::remove_all(root);
    for (int zone = 1; zone <= kZoneCount; ++zone) fs::create_directories(root / "GSC" / kZoneTable[zone - 1].name);
    for (int region = 1; region <= kRegionCount; ++region) Write(region, "");
  }
  ~RegionTree() { fs::remove_all(root); }
  std::string dir() const { return ProgramPath(root.string()); }
  void Write(int region, const std::string &bytes) const {
    std::ofstream(NativePath(dir() + RegionFileName(region)), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Read(const std::string &rel) const {
    std::string bytes;
    EXPECT_EQ(ReadFileBytes(dir() + rel, bytes), 0) << rel;
    return bytes;
  }
};

std::string Record(int32_t ra, int32_t dec, int32_t code, int16_t bv, int16_t ub, const char *number = "00001") {
  StarZoneRec r;
  r.ra = ra;
  r.dec = dec;
  r.spectralCode = code;
  r.vMag = 9000;
  r.bMinusV = bv;
  r.uMinusB = ub;
  r.number = number;
  std::string out;
  WriteStarZoneRec(out, r);
  return out;
}

TEST(CatUpdate, GenerationFillsMissingValuesAndRestartsAtARegion) {
  RegionTree tree;
  const std::string g2v = Record(10, 10, 50205000, 630, kUnknownColour);
  const std::string blank = Record(20, 20, 0, kUnknownColour, kUnknownColour);
  tree.Write(100, blank);
  tree.Write(5000, g2v + blank);
  ScriptedPrompter prompter;
  UniformRandom rng(7);
  RecordingGauge gauge;
  ASSERT_TRUE(GenerateSpectraColors(tree.dir(), 5000, gauge, prompter, rng));
  EXPECT_TRUE(prompter.empty());
  EXPECT_EQ(gauge.title, "Generating Spectra/Colors for GSC Stars");
  EXPECT_EQ(gauge.restarts, std::vector<double>{5000});
  EXPECT_EQ(gauge.updates.front(), 5000);
  EXPECT_EQ(gauge.updates.back(), 9530);
  EXPECT_TRUE(gauge.finished);
  // Below the restart region nothing changed.
  EXPECT_EQ(tree.Read(RegionFileName(100)), blank);
  const std::string after = tree.Read(RegionFileName(5000));
  ASSERT_EQ(after.size(), 2u * kStarZoneRecSize);
  const StarZoneRec star = ReadStarZoneRec(reinterpret_cast<const uint8_t *>(after.data()));
  EXPECT_EQ(star.spectralCode, 50205000);
  EXPECT_EQ(star.bMinusV, 630);
  EXPECT_EQ(star.uMinusB, 120);
  EXPECT_EQ(star.flags, kUMinusBAssigned);
  const StarZoneRec made = ReadStarZoneRec(reinterpret_cast<const uint8_t *>(after.data()) + kStarZoneRecSize);
  EXPECT_NE(made.spectralCode, 0);
  EXPECT_EQ(made.flags, kSpectralTypeAssigned | kLuminosityAssigned | kBMinusVAssigned | kUMinusBAssigned);
  EXPECT_LT(made.bMinusV, kUnknownColour);
}

TEST(CatUpdate, GenerationStopsAtACancelAndAtAnUnreadableRegion) {
  RegionTree tree;
  const std::string blank = Record(20, 20, 0, kUnknownColour, kUnknownColour);
  tree.Write(15, blank);
  tree.Write(25, blank);
  ScriptedPrompter prompter;
  UniformRandom rng(7);
  RecordingGauge gauge;
  gauge.cancelAtUpdate = 2; // after region 20
  EXPECT_FALSE(GenerateSpectraColors(tree.dir(), 0, gauge, prompter, rng));
  EXPECT_NE(tree.Read(RegionFileName(15)), blank);
  EXPECT_EQ(tree.Read(RegionFileName(25)), blank) << "regions after the cancel are left for a restart";
  EXPECT_FALSE(gauge.finished);

  fs::remove(NativePath(tree.dir() + RegionFileName(42)));
  RecordingGauge again;
  EXPECT_FALSE(GenerateSpectraColors(tree.dir(), 0, again, prompter, rng));
  EXPECT_EQ(prompter.last().caption, "GSC File Error!");
  EXPECT_EQ(prompter.last().text, "Unable to Open GSC File!\r\n\r\nFile Name: " + tree.dir() + RegionFileName(42) +
                                      "\r\nFile Not Found!");
  EXPECT_EQ(again.updates.back(), 40);
}

TEST(CatUpdate, ZoneBuilderSortsEachZoneAndACancelKeepsThePreviousFiles) {
  RegionTree tree;
  // Region 1 and 2 of zone N0000, out of order; one record of zone S8230.
  tree.Write(1, Record(300, 50, 1, 0, 0, "A") + Record(100, 70, 1, 0, 0, "B"));
  tree.Write(2, Record(100, 60, 1, 0, 0, "C") + Record(200, 10, 1, 0, 0, "D"));
  tree.Write(9537, Record(5, -8900000, 1, 0, 0, "E"));
  // The whole tree sits in the new catalogue directory of a program directory.
  const fs::path pgm = tree.root.parent_path() / (tree.root.filename().string() + "_pgm");
  fs::remove_all(pgm);
  fs::create_directories(pgm);
  fs::rename(tree.root, pgm / "New CGSC");
  fs::create_directories(tree.root);
  const std::string pgmDir = ProgramPath(pgm.string());
  const std::string n0000 = pgmDir + kNewCatalogueDir + BuiltZoneFileName(1);
  std::ofstream(NativePath(n0000), std::ios::binary) << "previous";

  ScriptedPrompter prompter;
  RecordingGauge cancelled;
  cancelled.cancelAtUpdate = 12;
  EXPECT_FALSE(CreateNewCGSC(pgmDir, cancelled, prompter));
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(n0000, bytes), 0);
  EXPECT_EQ(bytes, "previous") << "a cancelled build leaves the zone files it had not finished as they were";
  for (const auto &entry : fs::recursive_directory_iterator(pgm))
    EXPECT_NE(entry.path().extension(), ".NEW") << entry.path();

  RecordingGauge gauge;
  ASSERT_TRUE(CreateNewCGSC(pgmDir, gauge, prompter));
  EXPECT_EQ(gauge.title, "Processing KEPO CGSC Files");
  EXPECT_EQ(gauge.question, "Cancel CGSC Processing?");
  EXPECT_EQ(gauge.updates.size(), 24u);
  EXPECT_EQ(gauge.updates.front(), 593);
  ASSERT_EQ(ReadFileBytes(n0000, bytes), 0);
  ASSERT_EQ(bytes.size(), 4u * kStarZoneRecSize);
  std::string order;
  for (size_t i = 0; i < 4; ++i)
    order += ReadStarZoneRec(reinterpret_cast<const uint8_t *>(bytes.data()) + i * kStarZoneRecSize).number;
  EXPECT_EQ(order, "CBDA");
  ASSERT_EQ(ReadFileBytes(pgmDir + kNewCatalogueDir + BuiltZoneFileName(24), bytes), 0);
  EXPECT_EQ(bytes.size(), 1u * kStarZoneRecSize);
  EXPECT_TRUE(prompter.empty());
  fs::remove_all(pgm);
}

// The built catalogue's zone files come apart into region files and pack back into the same bytes.
TEST(CatUpdate, BuiltZoneFilesRoundTripThroughRegionFiles) {
  const std::string cgsc = ProgramPath(STELO_PROGRAM_DIR) + "CGSC\\";
  STELO_NEEDS_DATA(FileExists(cgsc + kRegionsTableName), "the star catalogue is not built");
  ScriptedPrompter prompter;
  GSCRgnsTblObj table(cgsc, prompter);
  ASSERT_TRUE(table.Load());
  const fs::path scratch = test::ScratchDir("roundtrip");
  fs::remove_all(scratch);
  const std::string out = ProgramPath(scratch.string());
  for (int zone : {4, 1, 24}) { // the Pleiades' zone, the equator, the south pole
    SCOPED_TRACE(kZoneTable[zone - 1].name);
    std::string original;
    ASSERT_EQ(ReadFileBytes(cgsc + ZoneFileName(zone), original), 0);
    ASSERT_EQ(UnpackZoneToRegions(cgsc + ZoneFileName(zone), zone, table.records(), out), 0);
    std::vector<std::string> regions;
    const int first = zone > 1 ? kZoneTable[zone - 2].lastRegion + 1 : 1;
    for (int r = first; r <= kZoneTable[zone - 1].lastRegion; ++r) regions.push_back(out + RegionFileName(r));
    int code = -1;
    ASSERT_TRUE(BuildZoneFile(regions, out + BuiltZoneFileName(zone), &code)) << code;
    std::string packed;
    ASSERT_EQ(ReadFileBytes(out + BuiltZoneFileName(zone), packed), 0);
    EXPECT_EQ(packed.size(), original.size());
    EXPECT_TRUE(packed == original) << "the packed zone file differs from the built one";
  }
  fs::remove_all(scratch);
}

} // namespace
} // namespace stelo

namespace stelo {
namespace {

TEST(CatUpdate, RestartEntryMustBeAnInteger) {
  ScriptedPrompter prompter;
  int region = -1;
  EXPECT_TRUE(AcceptRestartEntry(false, "junk", region, prompter));
  EXPECT_EQ(region, 0);
  EXPECT_TRUE(prompter.empty());
  EXPECT_TRUE(AcceptRestartEntry(true, "5000", region, prompter));
  EXPECT_EQ(region, 5000);
  EXPECT_FALSE(AcceptRestartEntry(true, "50x", region, prompter));
  EXPECT_EQ(prompter.last().caption, "Input Error!");
  EXPECT_EQ(prompter.last().text, "Restart Record # is Invalid!");
  EXPECT_EQ(prompter.last().icon, Icon::Stop);
}

} // namespace
} // namespace stelo
