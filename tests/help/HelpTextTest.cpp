// The help text window's model: topics from files, framing and wrapping, related topics, history, printing.
#include <gtest/gtest.h>

#include "help/HelpScratch.h"
#include "help/Helptxt.h"
#include "help/SearchState.h"
#include "session/Login.h"
#include "session/Options.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

TEST(HelpText, ALongLineWrapsIntoTwoFramedLines) {
  std::string line;
  while (line.size() < 100) line += "word ";
  line.resize(100);
  const std::vector<std::string> shown = FramedHelpLines({"short", line});
  ASSERT_EQ(shown.size(), 5u); // blank, short, two pieces, blank
  EXPECT_EQ(shown[0], " ");
  EXPECT_EQ(shown[1], "  short  ");
  EXPECT_EQ(shown[4], " ");
  for (int i : {2, 3}) {
    EXPECT_EQ(shown[i].substr(0, 2), "  ");
    EXPECT_EQ(shown[i].substr(shown[i].size() - 2), "  ");
    EXPECT_LE(shown[i].size(), 72u + 4u);
  }
  // Nothing is lost but the blank at the break.
  EXPECT_EQ(shown[2].substr(2, shown[2].size() - 4) + " " + shown[3].substr(2, shown[3].size() - 4), line);
  // 72 characters fit; 73 wrap.
  EXPECT_EQ(FramedHelpLines({std::string(72, 'a')}).size(), 3u);
  EXPECT_EQ(FramedHelpLines({std::string(36, 'a') + " " + std::string(36, 'b')}).size(), 4u);
}

TEST(HelpText, TopicsOfAMultiTopicFile) {
  const std::string file = "*First Topic*\r\nfirst text\r\n*Second Topic*\r\nsecond text\r\nmore\r\n*Third*\r\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(TopicTextLines(file, "second topic", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"second text", "more"}));
  ASSERT_TRUE(TopicTextLines(file, "Third", lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(TopicTextLines(file, "Fourth", lines));
  // A file that does not start with a marker is one topic, whatever it is asked for.
  ASSERT_TRUE(TopicTextLines("plain\nfile\n", "anything", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"plain", "file"}));
}

struct TextRig {
  HelpScratchDir dir;
  ScriptedPrompter prompter;
  SearchStringState search;
  HelpTextObj help{prompter, search};
  HelpList list;
  TextRig() {
    help.PgmDir = dir.dir();
    const std::string body = "This is the text of the topic, long enough to be worth showing in a window.";
    dir.write("T.HLP", "*Alpha*\r\n" + body + "\r\n\r\nRelated Topics:\r\n   Beta\r\n  Nothing Here\r\n*Beta*\r\n" +
                           body + "\r\nRelated topics:\r\nAlpha\r\n*Empty*\r\n\r\n*Tiny*\r\nab\r\n");
    list.Loaded = true;
    list.Entries = {{"Head", "begin"}, {"  Alpha", "T.HLP"}, {"  Beta", "T.HLP"}, {"", ""}};
    help.CurrentList = &list;
  }
};

TEST(HelpText, ShowsATopicWithItsCaptionAndRelatedTopics) {
  TextRig rig;
  ASSERT_TRUE(rig.help.ShowTopic(rig.list.Entries[1], false));
  EXPECT_EQ(rig.help.Caption, "Help - Alpha");
  ASSERT_GE(rig.help.RelatedLine, 0);
  EXPECT_EQ(rig.help.Lines[rig.help.RelatedLine], "  Related Topics:  ");
  EXPECT_FALSE(rig.help.BackEnabled());
  EXPECT_TRUE(rig.prompter.empty());
}

TEST(HelpText, FailuresGiveTheirMessages) {
  TextRig rig;
  struct Case {
    HelpEntry entry;
    std::string caption;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"Gamma", "T.HLP"}, "Topic Not Found", "Help Topic: Gamma\r\n\r\nHelp on this topic is not available at this time."},
      {{"Empty", "T.HLP"}, "No Text for Topic", "Help Topic: Empty\r\n\r\nHelp on this topic is not available at this time."},
      {{"Tiny", "T.HLP"}, "No Text for Topic", "Help Topic: Tiny\r\n\r\nHelp on this topic is not available at this time."},
      {{"Alpha", "NONE.HLP"}, "Help Not Available", "Cannot Access Help File " + rig.dir.path("NONE.HLP") + "\r\n\r\nFile Not Found!"},
      {{"Alpha", ""}, "Error", "THelpWin Parameters Not Set!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry.Text + " in " + c.entry.File);
    rig.prompter.clear();
    EXPECT_FALSE(rig.help.ShowTopic(c.entry, true));
    ASSERT_EQ(rig.prompter.shown().size(), 1u);
    EXPECT_EQ(rig.prompter.last().caption, c.caption);
    EXPECT_EQ(rig.prompter.last().text, c.text);
  }
  EXPECT_TRUE(rig.help.History.empty());
}

TEST(HelpText, DoubleClickFollowsRelatedTopicsAndBackReturns) {
  TextRig rig;
  ASSERT_TRUE(rig.help.ShowTopic(rig.list.Entries[1], false));
  const int related = rig.help.RelatedLine;
  // Lines above and on the "Related Topics" line do nothing; an unknown name does nothing.
  EXPECT_FALSE(rig.help.DoubleClick(1));
  EXPECT_FALSE(rig.help.DoubleClick(related));
  EXPECT_FALSE(rig.help.DoubleClick(related + 2));
  ASSERT_TRUE(rig.help.DoubleClick(related + 1));
  EXPECT_EQ(rig.help.Caption, "Help - Beta");
  EXPECT_EQ(rig.list.LastChosen, 2);
  EXPECT_TRUE(rig.help.BackEnabled());
  ASSERT_EQ(rig.help.History.size(), 2u);
  ASSERT_TRUE(rig.help.Back());
  EXPECT_EQ(rig.help.Caption, "Help - Alpha");
  EXPECT_EQ(rig.help.History.size(), 1u);
  EXPECT_EQ(rig.list.LastChosen, 1);
  EXPECT_FALSE(rig.help.BackEnabled());
  // Showing the same topic again does not grow the history; closing empties it.
  rig.help.ShowTopic(rig.list.Entries[1], true);
  EXPECT_EQ(rig.help.History.size(), 1u);
  rig.help.Closed(true);
  EXPECT_EQ(rig.help.History.size(), 1u);
  rig.help.Closed(false);
  EXPECT_TRUE(rig.help.History.empty());
}

TEST(HelpText, SearchesTheDisplayedLines) {
  TextRig rig;
  ASSERT_TRUE(rig.help.ShowTopic(rig.list.Entries[1], false));
  EXPECT_EQ(rig.help.SearchText("RELATED", 0, false), rig.help.RelatedLine);
  EXPECT_EQ(rig.help.SearchText("RELATED", 0, true), -1);
  EXPECT_EQ(rig.prompter.last().caption, "String Not Found");
}

TEST(HelpText, PrintedPageLayout) {
  TextRig rig;
  ASSERT_TRUE(rig.help.ShowTopic(rig.list.Entries[2], false));
  LoginRec login;
  login.Name1 = "Ada";
  login.Name3 = "Cecilia";
  OptsRec opts;
  opts.TblNum = "7";
  const auto page = rig.help.PrintPage(45000.5, &opts, &login);
  ASSERT_GE(page.size(), 5u);
  EXPECT_NE(page[0].Text.find("     Laboratory Table Number 7"), std::string::npos);
  EXPECT_EQ(page[1].Row, 2);
  EXPECT_EQ(page[1].Text, "Ada");
  EXPECT_EQ(page[2].Row, 3);
  EXPECT_EQ(page[2].Text, "Cecilia");
  EXPECT_EQ(page[3].Row, 5);
  EXPECT_EQ(page[3].Indent, 50);
  EXPECT_EQ(page[3].Text, "KEPO Exercise \"STELO - The Student Telescope Observatory\" - Ada");
  EXPECT_EQ(page[4].Row, 7);
  EXPECT_EQ(page[4].Text, "Help - Beta");
  EXPECT_EQ(page[5].Row, 9);
  EXPECT_EQ(page[5].Indent, 50);
  EXPECT_EQ(page.size(), 5 + rig.help.Lines.size());
  const auto bare = rig.help.PrintPage(45000.5, nullptr, nullptr);
  EXPECT_NE(bare[0].Text.find("(Not Recorded)"), std::string::npos);
}

} // namespace
} // namespace stelo
