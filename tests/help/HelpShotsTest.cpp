// Pictures of the help windows and the progress window, for looking at them (only with STELO_SHOTS).
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <filesystem>
#include <gtest/gtest.h>

#include "foundations/PathUt.h"
#include "help/HelpLstWindow.h"
#include "help/HelpTxtWindow.h"
#include "help/Pgr2Gage.h"
#include "ui/Prompter.h"
#include "ui/Sound.h"

namespace stelo {
namespace {

TEST(HelpShots, TopicListHelpTextAndProgress) {
  const std::string pgm = ProgramPath(STELO_PROGRAM_DIR);
  if (!std::getenv("STELO_SHOTS") || !FileExists(pgm + "STEMnHlp.LST"))
    GTEST_SKIP() << "set STELO_SHOTS with the help installed";
  std::filesystem::create_directories("/tmp/stelo-shots");
  ScriptedPrompter prompter;
  NullSound sound;

  HelpList list = LoadHelpList(pgm + "PhotoHlp.LST", prompter);
  ASSERT_TRUE(list.Loaded);
  THelpLstDlg topics(prompter, &sound);
  list.LastChosen = 1;
  ASSERT_TRUE(topics.Prepare(&list));
  topics.show();
  EXPECT_TRUE(topics.grab().save("/tmp/stelo-shots/help-topic-list.png"));
  topics.hide();

  THelpWin text(prompter);
  text.model().PgmDir = pgm;
  text.model().CurrentList = &list;
  const int at = FindTopic(list.Entries, "Pleiades Photometry Step by Step", 0, false);
  ASSERT_GE(at, 0);
  ASSERT_TRUE(text.ShowTopic(list.Entries[at], false));
  text.listBox()->scrollToBottom();
  EXPECT_TRUE(text.grab().save("/tmp/stelo-shots/help-text-related-topics.png"));
  text.hide();

  TGaugeForm2 gauge(prompter);
  double now = 45000;
  gauge.model().Now = [&now] { return now; };
  gauge.Begin("Processing KEPO CGSC Files", "C:\\STELO\\New CGSC\\", 9537, "Cancel CGSC Processing?");
  now += 42.0 / 1440;
  gauge.Update("GSC\\N0730\\", "2384", 2384);
  EXPECT_TRUE(gauge.grab().save("/tmp/stelo-shots/progress-estimate.png"));
  EXPECT_EQ(gauge.remainingLabel()->text().toStdString(), "2 Hr 6.02 Min");
  gauge.hide();
}

} // namespace
} // namespace stelo
