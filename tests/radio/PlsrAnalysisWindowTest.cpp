// Window tests of the analysis: cursor clicks become readings, recorded measurements go to a new CSV file with its
// header and are appended to an existing one.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <filesystem>

#include "foundations/PathUt.h"
#include "radio/PlsrAnalysisWindow.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

TEST(PlsrAnalysisWindow, CursorReadingsAreRecordedAndSavedAsCsv) {
  const auto root = std::filesystem::temp_directory_path() / "stelo_analysis_window";
  std::filesystem::create_directories(root);
  const std::string dir = ProgramPath(root.string());
  ScriptedPrompter prompter;
  RcvrDataObj data;
  data.Name = "B0329+54";
  data.Freq = {400, 0, 0};
  data.Interval = 0.01L;
  data.Aperture = 100;
  for (int i = 0; i < 800; ++i) data.Append(i % 71 == 35 ? 500 : 2, 0, 0);
  data.NewData = true;
  TPlsrAnalysisForm1 w(data, prompter, dir);
  w.Header = [] { return MeasurementHeader{"12/13/2026", "4:20:00 AM", "3", {"Ada", "", "", ""}}; };
  w.Activate();
  EXPECT_TRUE(prompter.empty()) << "data exist: no message";
  EXPECT_FALSE(w.recordAction()->isEnabled());
  QTest::mouseClick(w.chart(0), Qt::RightButton, {}, QPoint(35, 20));
  QTest::mouseClick(w.chart(0), Qt::LeftButton, {}, QPoint(106, 20));
  EXPECT_NEAR(w.model().RefTime, 0.35, 1e-12);
  EXPECT_NEAR(w.model().VertTime[0], 1.06, 1e-12);
  ASSERT_TRUE(w.recordAction()->isEnabled());
  prompter.answerText(std::string("second pulse"));
  w.recordAction()->trigger();
  ASSERT_EQ(w.model().MeasurementList.size(), 1u);
  EXPECT_EQ(prompter.last().caption, "Record Current Measurements - Cursor 1");

  prompter.answerPath(dir + "Pulsars.CSV");
  prompter.answer(Answer::Ok);
  ASSERT_TRUE(w.SaveMeasurements());
  std::string text;
  ASSERT_EQ(ReadFileBytes(dir + "Pulsars.CSV", text), 0);
  EXPECT_EQ(text.substr(0, 27), "\"12/13/2026\",\"4:20:00 AM\"\r\n");
  EXPECT_NE(text.find(PlsrAnalysis::ColumnTitles()), std::string::npos);
  EXPECT_NE(text.find("\"B0329+54\",400.00,1.000,0.350000,1.060000"), std::string::npos);
  EXPECT_TRUE(w.model().MeasurementsSaved);
  EXPECT_FALSE(w.model().Pending[0]);

  // Saving again to the same file: "No" appends the lines without a second header.
  prompter.answerPath(dir + "Pulsars.CSV");
  prompter.answer(Answer::No);
  prompter.answer(Answer::Ok);
  ASSERT_TRUE(w.SaveMeasurements());
  std::string again;
  ASSERT_EQ(ReadFileBytes(dir + "Pulsars.CSV", again), 0);
  EXPECT_EQ(again.size(), text.size() + w.model().MeasurementList[0].size() + 2);
  std::filesystem::remove_all(root);
}

} // namespace
} // namespace stelo
