// The galaxy and quasar catalogue builders in their progress window: shown with the run's caption, input file, record count and cancel question, kept up to date, hidden at the end; a run cancelled halfway leaves the previous catalogue and its index as they were, with no temporary file behind.
#include "catalogue_tools/GlxyFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "catalogue_tools/NkdEyeFl.h"
#include "foundations/PathUt.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

// A progress window that records what it was told and is cancelled at a given record count.
class RecordingProgress : public BuilderProgress {
public:
  int64_t cancelAt = -1; // the first update at or beyond this count reports the cancel
  std::string caption, file, question;
  int64_t expected = 0, last = 0;
  int shows = 0, updates = 0, hides = 0;
  void Show(const std::string &c, const std::string &f, int64_t e, const std::string &q) override {
    caption = c, file = f, expected = e, question = q, ++shows;
  }
  bool Update(int64_t count) override {
    ++updates;
    last = count;
    return cancelAt < 0 || count < cancelAt;
  }
  void Hide() override { ++hides; }
};

// Fixed-column lines of the public catalogues, columns counted from 1.
std::string Columns(std::initializer_list<std::pair<size_t, std::string>> parts, size_t width) {
  std::string s(width, ' ');
  for (const auto &[col, text] : parts) s.replace(col - 1, text.size(), text);
  return s;
}
std::string PGCLine(int n) {
  char ra[16];
  std::snprintf(ra, sizeof ra, "%02d%02d00.0", n % 24, n % 60);
  return Columns({{1, std::to_string(n)}, {7, ra}, {15, "+100000"}, {40, "E"}, {44, "1"}, {52, "  0.9"}, {60, "12.0"},
                  {67, " 3000"}, {74, " 45"}},
                 100);
}
std::string CfALine(int n) {
  char ra[16];
  std::snprintf(ra, sizeof ra, "%02d%02d", n % 24, n % 60);
  return Columns({{1, "N" + std::to_string(1000 + n)}, {12, ra}, {16, "08.1"}, {20, "+275837"}, {27, "13.00"},
                  {32, " 6446"}, {45, "-4"}},
                 100);
}
std::string VeronLine(int n) {
  char ra[16];
  std::snprintf(ra, sizeof ra, "%02d2906.7", n % 24);
  return Columns({{3, "Q" + std::to_string(n)}, {22, std::string(ra).substr(0, 2)}, {25, "29"}, {28, "06.7"},
                  {33, "+"}, {34, "02"}, {37, "03"}, {40, "08"}, {71, "0.158"}, {83, "17.00"}, {89, " 0.21"}, {95, "-0.85"}},
                 143);
}

struct GlxyFileProgress : ::testing::Test {
  std::filesystem::path dir;
  ScriptedPrompter prompter;
  void SetUp() override {
    dir = test::ScratchDir("glxyprogress");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dataDir() const { return ProgramPath(dir.string()); }
  void write(const std::string &name, const std::string &text) { std::ofstream(dir / name, std::ios::binary) << text; }
  std::string read(const std::string &name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

struct BuilderCase {
  const char *name;
  const char *caption, *question;
  std::vector<std::string> outputs;
  // Writes the input files and runs the builder with the progress window; the number of input records.
  std::function<int64_t(GlxyFileProgress &)> input;
  std::function<bool(GlxyFileProgress &, BuilderProgress &)> run;
};

std::string Lines(std::function<std::string(int)> line, int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += line(i) + "\r\n";
  return out;
}

const std::vector<BuilderCase> &Cases() {
  static const std::vector<BuilderCase> cases{
      {"PGC", "Processing PGC Catalog", "Cancel PGC Processing?", {"KEPO_PGC.DAT", "KEPO_PGC.NDX"},
       [](GlxyFileProgress &t) {
         t.write("PGC.TXT", Lines(PGCLine, 300));
         return int64_t{300};
       },
       [](GlxyFileProgress &t, BuilderProgress &p) {
         GlxyFileObj b(t.prompter, t.dataDir());
         b.progress = &p;
         return b.MakeFromPGC(t.dataDir() + "PGC.TXT", 15);
       }},
      {"CfA", "Processing CFA Redshift Catalog", "Cancel CFA Processing?", {"KEPO_CFA.DAT", "KEPO_CFA.NDX"},
       [](GlxyFileProgress &t) {
         t.write("ZCAT.DAT", Lines(CfALine, 300));
         return int64_t{300};
       },
       [](GlxyFileProgress &t, BuilderProgress &p) {
         GlxyFileObj b(t.prompter, t.dataDir());
         b.progress = &p;
         return b.MakeFromCfA(t.dataDir() + "ZCAT.DAT", 15);
       }},
      {"Merge", "Merging PGC with CFA", "Cancel Merge?", {"KEPO_GLX.DAT", "KEPO_GLX.NDX"},
       [](GlxyFileProgress &t) {
         t.write("PGC.TXT", Lines(PGCLine, 300));
         t.write("ZCAT.DAT", Lines(CfALine, 40));
         GlxyFileObj b(t.prompter, t.dataDir());
         EXPECT_TRUE(b.MakeFromPGC(t.dataDir() + "PGC.TXT", 15));
         EXPECT_TRUE(b.MakeFromCfA(t.dataDir() + "ZCAT.DAT", 15));
         return int64_t{300};
       },
       [](GlxyFileProgress &t, BuilderProgress &p) {
         GlxyFileObj b(t.prompter, t.dataDir());
         b.progress = &p;
         return b.MergePGCWithCfA();
       }},
      {"Veron", "Processing QSO Data File", "Cancel QSO Processing?", {"KEPO_QSO.DAT"},
       [](GlxyFileProgress &t) {
         t.write("TABLE1.DAT", Lines(VeronLine, 300));
         return int64_t{300};
       },
       [](GlxyFileProgress &t, BuilderProgress &p) {
         QSOFileObj b(t.prompter, t.dataDir());
         b.progress = &p;
         return b.MakeFromVeron(t.dataDir() + "TABLE1.DAT", 19, "KEPO_QSO.DAT");
       }},
  };
  return cases;
}

TEST_F(GlxyFileProgress, EveryBuilderShowsItsProgressAndACancelKeepsThePreviousFiles) {
  for (const BuilderCase &c : Cases()) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    prompter.clear();
    const int64_t records = c.input(*this);

    // A whole run: shown once with the record count, updated up to the end, hidden; the files written.
    RecordingProgress whole;
    ASSERT_TRUE(c.run(*this, whole)) << (prompter.empty() ? "" : prompter.last().text);
    EXPECT_EQ(whole.shows, 1);
    EXPECT_EQ(whole.hides, 1);
    EXPECT_EQ(whole.caption, c.caption);
    EXPECT_EQ(whole.question, c.question);
    EXPECT_GE(whole.expected, records); // the input's lines (a last empty one may count)
    EXPECT_LE(whole.expected, records + 1);
    EXPECT_GE(whole.updates, 3);
    EXPECT_GT(whole.last, records * 3 / 4);
    EXPECT_LE(whole.last, records);
    std::map<std::string, std::string> previous;
    for (const std::string &f : c.outputs) {
      previous[f] = read(f);
      EXPECT_FALSE(previous[f].empty()) << f;
    }
    const std::vector<std::string> before = files();

    // Cancelled halfway, after agreeing to replace the files: nothing of the new run is written.
    RecordingProgress cancelled;
    cancelled.cancelAt = records / 2;
    prompter.answer(Answer::Yes);
    EXPECT_FALSE(c.run(*this, cancelled));
    EXPECT_EQ(prompter.last().caption, "Overwrite Existing File?");
    EXPECT_EQ(cancelled.hides, 1);
    EXPECT_LT(cancelled.last, records);
    for (const std::string &f : c.outputs) EXPECT_EQ(read(f), previous[f]) << f;
    EXPECT_EQ(files(), before); // no temporary file left behind
  }
}

} // namespace
} // namespace stelo
