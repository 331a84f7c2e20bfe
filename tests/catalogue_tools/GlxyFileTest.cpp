// Tests of the galaxy and quasar catalogue builders on hand-made lines of the public catalogues' fixed columns.
#include "catalogue_tools/GlxyFile.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "foundations/PathUt.h"
#include "ScratchDir.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

// A line with texts placed at columns counted from 1.
struct Line {
  std::string s;
  Line &at(size_t col, const std::string &text) {
    if (s.size() < col - 1 + text.size()) s.resize(col - 1 + text.size(), ' ');
    s.replace(col - 1, text.size(), text);
    return *this;
  }
};

std::string PGC(const std::string &pgc, const std::string &ra, const std::string &dec, char type, char bar,
                const std::string &maj, const std::string &mag, const std::string &cz, const std::string &names) {
  // ra "hhmmss.s", dec "+ddmmss"
  Line l;
  l.at(1, pgc).at(7, ra).at(15, dec).at(40, std::string(1, type)).at(41, std::string(1, bar)).at(44, maj);
  l.at(52, "  0.9").at(60, mag).at(67, cz).at(74, " 45").at(79, names);
  return l.s;
}

struct GlxyFileTest : ::testing::Test {
  std::filesystem::path dir;
  ScriptedPrompter prompter;
  void SetUp() override {
    dir = test::ScratchDir("glxyfile");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dataDir() const { return ProgramPath(dir.string()); }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::vector<GalaxyCatRec> readGalaxies(const std::string &name) {
    std::ifstream in(dir / name, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(b.size() % kGalaxyCatRecSize, 0u);
    std::vector<GalaxyCatRec> out;
    for (size_t i = 0; i + kGalaxyCatRecSize <= b.size(); i += kGalaxyCatRecSize)
      out.push_back(ReadGalaxyCatRec(reinterpret_cast<const uint8_t *>(b.data()) + i));
    return out;
  }
};

TEST_F(GlxyFileTest, PGCLineColumnsGiveEveryField) {
  GalaxyCatRec g;
  ASSERT_TRUE(GlxyFileObj::ParsePGCLine(
      PGC("44715", "130008.1", "+275837", 'E', ' ', "  2.59", "12.5", " 6446", "NGC 4889"), g));
  EXPECT_NEAR(g.ra, 13 + 0 / 60.0 + 8.1 / 3600, 1e-9);
  EXPECT_NEAR(g.dec, 27 + 58 / 60.0 + 37 / 3600.0, 1e-9);
  EXPECT_EQ(g.T, -7);
  EXPECT_FLOAT_EQ(g.majorDiam, 2.59f);
  EXPECT_FLOAT_EQ(g.minorDiam, 0.9f);
  EXPECT_FLOAT_EQ(g.mag, 12.5f);
  EXPECT_NEAR(g.z, 6446 * 100000 / 29979245800.0, 1e-7);
  EXPECT_EQ(g.posAngle, 45);
  EXPECT_EQ(g.kind, kGalaxyNGC);
  EXPECT_EQ(g.number, "4889");
  EXPECT_EQ(g.other, "PGC 44715");
  // Type letters, the ring and the IC names.
  struct Case {
    char type;
    int T;
  } types[] = {{'C', -6}, {'D', 16}, {'E', -7}, {'I', 10}, {'L', -2}, {'S', 20}, {'X', 0}};
  for (const Case &c : types) {
    ASSERT_TRUE(GlxyFileObj::ParsePGCLine(PGC("1", "000000.0", "-010000", c.type, 'B', "1", "14", "1000", "IC 10"), g));
    EXPECT_EQ(g.T, c.T) << c.type;
    EXPECT_EQ(g.bar, 'B');
    EXPECT_DOUBLE_EQ(g.dec, -1);
    EXPECT_EQ(g.kind, kGalaxyIC);
    EXPECT_EQ(g.number, "10");
  }
  std::string ring = PGC("2", "000000.0", "+010000", 'S', ' ', "1", "0.3", "1000", "");
  ring[41] = 'R';
  ASSERT_TRUE(GlxyFileObj::ParsePGCLine(ring, g));
  EXPECT_EQ(g.feature, 'R');
  EXPECT_FLOAT_EQ(g.mag, 30); // below 0.5: unknown
  EXPECT_FALSE(GlxyFileObj::ParsePGCLine(PGC("3", "xx0000.0", "+010000", 'S', ' ', "1", "14", "1000", ""), g));
}

TEST_F(GlxyFileTest, MakeFromPGCTakesGalaxiesWithinTheLimitSortsAndIndexes) {
  std::string text;
  text += PGC("3", "140000.0", "+100000", 'S', ' ', "1", "13.0", " 3000", "") + "\r\n";
  std::string cont = PGC("1", "020000.0", "+100000", 'E', ' ', "1", "12.0", " 1000", "NGC 1");
  cont.resize(142, ' ');
  cont[141] = '+';
  text += cont + "\r\n" + "this continuation line is skipped\r\n";
  text += PGC("2", "020000.0", "+100000", 'E', ' ', "1", "16.0", " 1000", "") + "\r\n"; // too faint
  text += PGC("4", "030000.0", "+100000", 'E', ' ', "1", "12.0", "     ", "") + "\r\n"; // no redshift
  write("PGC.TXT", text);
  GlxyFileObj b(prompter, dataDir());
  ASSERT_TRUE(b.MakeFromPGC(dataDir() + "PGC.TXT", 15));
  EXPECT_TRUE(prompter.empty());
  const std::vector<GalaxyCatRec> g = readGalaxies("KEPO_PGC.DAT");
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(GalaxyRecName(g[0]), "NGC 1");
  EXPECT_EQ(GalaxyRecName(g[1]), "PGC 3");
  std::ifstream in(dir / "KEPO_PGC.NDX", std::ios::binary);
  const std::string ndx((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(ndx.size(), 24u * kGalaxyIndexRecSize);
  EXPECT_EQ(ReadGalaxyIndexRec(reinterpret_cast<const uint8_t *>(ndx.data()) + 14 * 8).first, 1);
  EXPECT_EQ(b.ReportTitle, "PGC Conversion Report");
  EXPECT_EQ(b.Report[0], "Galaxy Data File Report");
  EXPECT_NE(std::find(b.Report.begin(), b.Report.end(), "Records Processed: 4"), b.Report.end());
  EXPECT_NE(std::find(b.Report.begin(), b.Report.end(), "Zone 14: 1 Records"), b.Report.end());
  EXPECT_NE(std::find(b.Report.begin(), b.Report.end(), "NGC Galaxies: 1"), b.Report.end());

  // A second run asks before replacing; No keeps the file.
  prompter.answer(Answer::No);
  EXPECT_FALSE(b.MakeFromPGC(dataDir() + "PGC.TXT", 15));
  EXPECT_EQ(prompter.last().caption, "Overwrite Existing File?");
  EXPECT_EQ(prompter.last().text, dataDir() + "KEPO_PGC.DAT already exists.  Delete and replace it?");
}

TEST_F(GlxyFileTest, UnreadableLinesAreShownAndCancelStopsLeavingThePreviousFile) {
  const std::string bad = "garbage line";
  write("PGC.TXT", bad + "\r\n" + PGC("1", "020000.0", "+100000", 'E', ' ', "1", "12.0", " 1000", "") + "\r\n" +
                       bad + "\r\n" + PGC("2", "030000.0", "+100000", 'E', ' ', "1", "12.0", " 1000", "") + "\r\n");
  GlxyFileObj b(prompter, dataDir());
  prompter.answer(Answer::Ok);
  prompter.answer(Answer::Cancel);
  EXPECT_FALSE(b.MakeFromPGC(dataDir() + "PGC.TXT", 15));
  ASSERT_EQ(prompter.shown().size(), 2u);
  EXPECT_EQ(prompter.last().caption, "Processing Error!");
  EXPECT_EQ(prompter.last().text, bad);
  EXPECT_FALSE(std::filesystem::exists(dir / "KEPO_PGC.DAT")); // a stopped run writes nothing

  // The progress window's Cancel asks first; Yes stops, and the previous catalogue stays as it was.
  write("KEPO_PGC.DAT", "the previous catalogue");
  prompter.clear();
  int polls = 0;
  b.cancelPressed = [&] { return ++polls == 2; };
  prompter.answer(Answer::Yes); // replace the existing file
  prompter.answer(Answer::Ok);
  prompter.answer(Answer::Yes); // stop
  EXPECT_FALSE(b.MakeFromPGC(dataDir() + "PGC.TXT", 15));
  EXPECT_EQ(prompter.last().text, "Cancel PGC Processing?");
  std::ifstream in(dir / "KEPO_PGC.DAT", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the previous catalogue");
  EXPECT_FALSE(std::filesystem::exists(dir / "KEPO_PGC.NDX"));
}

TEST_F(GlxyFileTest, CfALinesAndTheMergeWithPGC) {
  GalaxyCatRec g;
  const std::string n4889 = Line{}
                                .at(1, "N4889")
                                .at(12, "1300")
                                .at(16, "08.1")
                                .at(20, "+275837")
                                .at(27, "13.00")
                                .at(32, " 6446")
                                .at(45, "-4")
                                .at(47, "X3r")
                                .at(50, "  2.80")
                                .s;
  ASSERT_TRUE(GlxyFileObj::ParseCfALine(n4889, g));
  EXPECT_EQ(g.kind, kGalaxyNGC);
  EXPECT_EQ(g.number, "4889");
  EXPECT_EQ(g.T, -4);
  EXPECT_EQ(g.bar, 'X');
  EXPECT_EQ(g.lumDigit, '3');
  EXPECT_EQ(g.feature, 'r');
  EXPECT_NEAR(g.z, 6446 / 299792.5, 1e-7);
  EXPECT_FLOAT_EQ(g.majorDiam, 2.8f);
  const std::string other =
      Line{}.at(1, "A1257+28").at(12, "1259").at(16, "30.0").at(20, "+280000").at(27, "15.10").at(32, " 7000").at(45, " 3").s;
  const std::string lateType =
      Line{}.at(1, "X").at(12, "1259").at(16, "30.0").at(20, "+280000").at(27, "15.10").at(32, " 7000").at(45, "99").s;
  write("ZCAT.DAT", n4889 + "\n" + other + "\n" + lateType + "\n");
  GlxyFileObj b(prompter, dataDir());
  ASSERT_TRUE(b.MakeFromCfA(dataDir() + "ZCAT.DAT", 15.5));
  std::vector<GalaxyCatRec> cfa = readGalaxies("KEPO_CFA.DAT");
  ASSERT_EQ(cfa.size(), 2u); // T 99 is not a galaxy type of the catalogue
  EXPECT_EQ(b.ReportTitle, "CFA Conversion Report");

  // PGC: NGC 4889 (matched by number), a galaxy 20" from A1257+28 (matched by position), one added.
  std::string pgc;
  pgc += PGC("44715", "130008.0", "+275836", 'E', ' ', "  2.59", "12.5", " 6400", "NGC 4889") + "\r\n";
  pgc += PGC("44600", "125930.0", "+280020", 'S', ' ', "  0.50", "15.0", " 7100", "") + "\r\n";
  pgc += PGC("50000", "150000.0", "+100000", 'S', ' ', "  0.50", "14.0", " 9000", "") + "\r\n";
  write("PGC.TXT", pgc);
  ASSERT_TRUE(b.MakeFromPGC(dataDir() + "PGC.TXT", 15.5));
  ASSERT_TRUE(b.MergePGCWithCfA());
  EXPECT_EQ(b.ReportTitle, "PGC_CFA Merge Report");
  EXPECT_EQ(b.Report[0], "PGC Records Processed: 3");
  EXPECT_EQ(b.Report[1], "NGC Galaxies Matched: 1,  Added: 0");
  EXPECT_EQ(b.Report[3], "Other Galaxies Matched: 1,  Added: 1");
  const std::vector<GalaxyCatRec> m = readGalaxies("KEPO_GLX.DAT");
  ASSERT_EQ(m.size(), 3u);
  const GalaxyCatRec &ngc = m[1]; // sorted: 12h59 A1257, 13h00 NGC 4889, 15h
  EXPECT_EQ(GalaxyRecName(ngc), "NGC 4889");
  EXPECT_FLOAT_EQ(ngc.mag, 12.5f);      // from PGC
  EXPECT_FLOAT_EQ(ngc.majorDiam, 2.59f); // from PGC
  EXPECT_EQ(ngc.T, -4);                  // its own
  EXPECT_NEAR(ngc.z, 6446 / 299792.5, 1e-7);
  EXPECT_EQ(GalaxyRecName(m[0]), "A1257+28");
  EXPECT_FLOAT_EQ(m[0].mag, 15.0f);
  EXPECT_EQ(GalaxyRecName(m[2]), "PGC 50000");
}

TEST_F(GlxyFileTest, VeronLinesAndMeanColoursAssigned) {
  auto veron = [](const std::string &name, const std::string &ra, const std::string &dec, const std::string &z,
                  const std::string &v, const std::string &bv, const std::string &ub) {
    Line l;
    l.at(3, name).at(22, ra.substr(0, 2)).at(25, ra.substr(2, 2)).at(28, ra.substr(4, 4));
    l.at(33, dec.substr(0, 1)).at(34, dec.substr(1, 2)).at(37, dec.substr(3, 2)).at(40, dec.substr(5, 2));
    l.at(71, z).at(83, v).at(89, bv).at(95, ub);
    l.s.resize(143, ' ');
    return l.s;
  };
  write("TABLE1.DAT", veron("3C 273", "122906.7", "+020308", "0.158", "12.86", " 0.21", "-0.85") + "\n" +
                          veron("PKS 0000-177", "000000.0", "-172403", "1.465", "18.00", "     ", "     ") + "\n" +
                          veron("FAINT", "010000.0", "+100000", "2.000", "19.50", " 0.30", "-0.50") + "\n" +
                          veron("NO Z", "010000.0", "+100000", "     ", "17.00", " 0.30", "-0.50") + "\n" +
                          veron("B", "110000.0", "+100000", "0.500", "17.00", " 0.41", "     ") + "\n");
  QSOFileObj b(prompter, dataDir());
  ASSERT_TRUE(b.MakeFromVeron(dataDir() + "TABLE1.DAT", 19, "KEPO_QSO.DAT"));
  std::vector<QSOCatRec> q;
  int io = 0;
  ASSERT_TRUE(ReadQSOCatalogue(dataDir() + "KEPO_QSO.DAT", q, io));
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].name, "PKS 0000-177");
  EXPECT_NEAR(q[0].dec, -(17 + 24 / 60.0 + 3 / 3600.0), 1e-9);
  EXPECT_TRUE(q[0].bvAssigned);
  EXPECT_TRUE(q[0].ubAssigned);
  EXPECT_NEAR(q[0].bMinusV, (0.21 + 0.41) / 2, 1e-6);
  EXPECT_NEAR(q[0].uMinusB, -0.85, 1e-6);
  EXPECT_EQ(q[1].name, "B");
  EXPECT_FALSE(q[1].bvAssigned);
  EXPECT_TRUE(q[1].ubAssigned);
  EXPECT_EQ(q[2].name, "3C 273");
  EXPECT_FLOAT_EQ(q[2].z, 0.158f);
  EXPECT_EQ(b.ReportTitle, "QSO File Report");
  EXPECT_NE(std::find(b.Report.begin(), b.Report.end(), "Mean B-V = 0.310, N = 2"), b.Report.end());
  EXPECT_NE(std::find(b.Report.begin(), b.Report.end(), "Mean U-B Assigned to 2 Objects"), b.Report.end());
}

} // namespace
} // namespace stelo
