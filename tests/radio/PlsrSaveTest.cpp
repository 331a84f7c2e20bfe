// Tests of saving recorded pulsar data: the proposed name, the extension question and write failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundations/PathUt.h"
#include "radio/PlsrSave.h"
#include "radio/RcvrData.h"
#include "ui/Prompter.h"
#include "ScratchDir.h"

namespace stelo {
namespace {

struct PlsrSaveFixture : ::testing::Test {
  std::filesystem::path root = ::stelo::test::ScratchDir("stelo_plsrsave_test");
  std::string dir;
  ScriptedPrompter prompter;
  RcvrDataObj data;
  void SetUp() override {
    std::filesystem::create_directories(root);
    dir = ProgramPath(root.string());
    data.Name = "B0329+54 at 400";
    data.Append(1, 2, 3);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(PlsrSaveFixture, ProposesTheFirstFreeNumberedName) {
  EXPECT_EQ(ProposedPulsarDataName(dir, "B0329+54 at 400"), "B0329+54_001.PLR");
  std::ofstream(root / "B0329+54_001.PLR") << "x";
  EXPECT_EQ(ProposedPulsarDataName(dir, "B0329+54 at 400"), "B0329+54_002.PLR");
  EXPECT_EQ(ProposedPulsarDataName(dir, ""), "File_001.PLR");
}

TEST_F(PlsrSaveFixture, AnotherExtensionIsQuestionedAndTheFileWritten) {
  prompter.answerPath(dir + "pulsar.txt");
  prompter.answer(Answer::Yes); // change it
  prompter.answerPath(dir + "pulsar.plr");
  std::string d = dir;
  ASSERT_TRUE(SavePulsarData(data, prompter, d));
  ASSERT_EQ(prompter.shown().size(), 3u);
  EXPECT_EQ(prompter.shown()[0].text, dir + "B0329+54_001.PLR");
  EXPECT_EQ(prompter.shown()[1].caption, "Extension Not .PLR!");
  EXPECT_TRUE(data.Saved);
  RcvrDataObj back;
  EXPECT_EQ(back.Read(dir + "pulsar.plr"), 0);
  EXPECT_EQ(back.Points, data.Points);
}

TEST_F(PlsrSaveFixture, NothingToSaveOrAFailedWriteIsReported) {
  RcvrDataObj empty;
  std::string d = dir;
  EXPECT_FALSE(SavePulsarData(empty, prompter, d));
  EXPECT_EQ(prompter.last().caption, "List Is Empty!");
  prompter.answerPath(dir + "NO_SUCH_DIR\\x.PLR");
  EXPECT_FALSE(SavePulsarData(data, prompter, d));
  bool reported = false;
  for (const auto &s : prompter.shown()) reported |= s.caption == "Data Not Saved!";
  EXPECT_TRUE(reported);
  EXPECT_FALSE(data.Saved);
}

} // namespace
} // namespace stelo
