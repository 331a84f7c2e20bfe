// Help topic lists from bytes, and the topic list dialog's rules.
#include <gtest/gtest.h>

#include "help/HelpScratch.h"
#include "help/Helplst.h"
#include "help/SearchState.h"
#include "ui/Prompter.h"
#include "ui/Sound.h"

namespace stelo {
namespace {

std::vector<std::string> Texts(const std::vector<HelpEntry> &entries) {
  std::vector<std::string> out;
  for (const HelpEntry &e : entries) out.push_back(e.Text);
  return out;
}

std::vector<HelpEntry> Parse(const std::string &bytes) {
  int io = -1;
  auto entries = ParseHelpList(bytes, io);
  EXPECT_TRUE(entries.has_value());
  EXPECT_EQ(io, 0);
  return entries.value_or(std::vector<HelpEntry>{});
}

TEST(HelpList, HeadingTopicsAndEndGiveIndentedTopicsAndASeparator) {
  const auto entries = Parse("\"Heading\" \"begin\"\r\n\"First\" \"A.HLP\"\r\n\"Second\" \"B.HLP\"\r\n\"\" \"end\"\r\n");
  EXPECT_EQ(Texts(entries), (std::vector<std::string>{"-Heading-", "  First", "  Second", ""}));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(entries[0].IsHeading());
  EXPECT_EQ(entries[1].File, "A.HLP");
  EXPECT_TRUE(entries[3].IsSeparator());
}

TEST(HelpList, SectionsNestAndSeparateOnlyAfterEntries) {
  // A heading after topics gets a separator above it; two "end"s in a row give one separator; a
  // heading straight after an "end" needs none of its own.
  const auto entries = Parse("'Intro' 'I.HLP'\n'Outer' 'BEGIN'\n'Inner' \"begin\"\n'Deep' 'D.HLP'\n'' 'end'\n'' 'End'\n"
                             "'Next' 'begin'\n'Last' 'L.HLP'\n'' 'end'\n");
  EXPECT_EQ(Texts(entries), (std::vector<std::string>{"Intro", "", "-Outer-", "  -Inner-", "    Deep", "", "-Next-",
                                                      "  Last", ""}));
}

TEST(HelpList, LinesAndFieldsAreCutToTheirLengths) {
  const std::string longTopic(70, 't');
  const std::string line = "\"" + longTopic + "\" \"F.HLP\"";
  auto entries = Parse(line + "\n");
  // The line is cut at 80 characters, which leaves the topic whole (cut to 65) and the file field short.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Text, std::string(65, 't'));
  EXPECT_EQ(entries[0].File, "F.HLP");
  const std::string longFile(90, 'f');
  entries = Parse("'x' '" + longFile + "'\n");
  EXPECT_EQ(entries[0].File, std::string(71, 'f'));
}

TEST(HelpList, BytesThatAreNotTextAreInvalid) {
  int io = 0;
  EXPECT_FALSE(ParseHelpList(std::string("'a' 'b'\n\0\x01", 10), io).has_value());
  EXPECT_EQ(io, 106);
  EXPECT_TRUE(ParseHelpList("", io).has_value());
}

struct LoadCase {
  const char *name;
  bool create;
  std::string bytes;
  bool loaded;
  std::vector<std::string> captions;
};

TEST(HelpList, LoadReportsMissingAndInvalidFiles) {
  HelpScratchDir dir;
  const std::vector<LoadCase> cases = {
      {"GOOD.LST", true, "'Topic' 'T.HLP'\r\n", true, {}},
      {"MISSING.LST", false, "", false, {"File Error"}},
      {"BAD.LST", true, std::string("\x00\x01\x02", 3), false, {"Help File Error", "File Error"}},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.path(c.name);
    if (c.create) dir.write(c.name, c.bytes);
    ScriptedPrompter prompter;
    const HelpList list = LoadHelpList(path, prompter);
    EXPECT_EQ(list.Loaded, c.loaded);
    ASSERT_EQ(prompter.shown().size(), c.captions.size());
    for (size_t i = 0; i < c.captions.size(); ++i) EXPECT_EQ(prompter.shown()[i].caption, c.captions[i]);
    if (!c.loaded) {
      const auto &last = prompter.last();
      EXPECT_EQ(last.text.rfind("Cannot Access Help List.\r\nFile Name: " + path + "\r\n\r\n", 0), 0u) << last.text;
      EXPECT_EQ(last.icon, Icon::Warning);
    }
  }
  ScriptedPrompter prompter;
  dir.write("BAD.LST", std::string("\x00", 1));
  LoadHelpList(dir.path("BAD.LST"), prompter);
  EXPECT_EQ(prompter.shown()[0].text, "Help List File " + dir.path("BAD.LST") +
                                          " is Invalid.\r\nProgram will continue with defaults or alternative "
                                          "file.\r\n\r\nInvalid Input!");
}

// The topic list dialog.
struct TopicListRig {
  ScriptedPrompter prompter;
  NullSound sound;
  SearchStringState search;
  HelpList list;
  HelpTopicListObj dlg{prompter, &sound, search};
  TopicListRig() {
    list.Loaded = true;
    int io = 0;
    list.Entries = *ParseHelpList("'Photometer' 'begin'\n'The Photometer' 'P.HLP'\n'Filters' 'P.HLP'\n'' 'end'\n"
                                  "'Sky' 'begin'\n'Filters' 'S.HLP'\n'' 'end'\n",
                                  io);
  }
};

TEST(HelpTopicList, ActivationSelectsTheLastChosenAndClearsTheSearch) {
  TopicListRig rig;
  rig.search.Text = "old";
  rig.search.CaseDependent = true;
  rig.list.LastChosen = 2;
  ASSERT_TRUE(rig.dlg.Activate(&rig.list));
  EXPECT_EQ(rig.dlg.Selected, 2);
  EXPECT_EQ(rig.search.Text, "");
  EXPECT_FALSE(rig.search.CaseDependent);
  EXPECT_EQ(rig.dlg.Lines().size(), 7u);

  EXPECT_FALSE(rig.dlg.Activate(nullptr));
  EXPECT_EQ(rig.prompter.last().text, "No Help List to Display!");
}

TEST(HelpTopicList, FindNeedsTheWholeTitle) {
  TopicListRig rig;
  rig.dlg.Activate(&rig.list);
  // A part of a title is not enough.
  EXPECT_FALSE(rig.dlg.Find("Photo", false, false));
  EXPECT_EQ(rig.prompter.last().caption, "String Not Found");
  EXPECT_EQ(rig.prompter.last().text, "\"Photo\" Not Found.");
  // The whole title, ignoring case and the blanks around it.
  EXPECT_TRUE(rig.dlg.Find("  the PHOTOMETER ", false, false));
  EXPECT_EQ(rig.dlg.Selected, 1);
  EXPECT_FALSE(rig.dlg.Find("the PHOTOMETER", false, true)); // case dependent
  // From the cursor: the next entry of the same title.
  ASSERT_TRUE(rig.dlg.Find("filters", false, false));
  EXPECT_EQ(rig.dlg.Selected, 2);
  ASSERT_TRUE(rig.dlg.Find("filters", true, false));
  EXPECT_EQ(rig.dlg.Selected, 5);
}

TEST(HelpTopicList, ReadRefusesSeparatorsAndHeadings) {
  TopicListRig rig;
  rig.dlg.Activate(&rig.list);
  rig.dlg.Selected = 3; // separator
  EXPECT_FALSE(rig.dlg.Read());
  EXPECT_EQ(rig.sound.beeps, 1);
  EXPECT_TRUE(rig.prompter.empty());
  rig.dlg.Selected = 4; // heading
  EXPECT_FALSE(rig.dlg.Read());
  EXPECT_EQ(rig.prompter.last().caption, "Topic Heading");
  EXPECT_EQ(rig.prompter.last().text, "Select a Topic Under \"-Sky-\"");
  rig.dlg.Selected = 5;
  EXPECT_TRUE(rig.dlg.Read());
  EXPECT_EQ(rig.list.LastChosen, 5);
  rig.dlg.Selected = 1;
  rig.dlg.CloseTopics();
  EXPECT_EQ(rig.list.LastChosen, 1);
}

TEST(SearchState, KeepsTextAndFlagAndTreatsEmptyAsCancel) {
  SearchStringState s;
  EXPECT_EQ(s.Accept(std::string(100, 'x'), true, true), SearchStringState::FromCursor);
  EXPECT_EQ(s.Text.size(), 80u);
  EXPECT_TRUE(s.CaseDependent);
  EXPECT_EQ(s.Accept("", false, false), SearchStringState::Cancelled);
  EXPECT_EQ(s.Accept("abc", false, false), SearchStringState::FromTop);
}

} // namespace
} // namespace stelo
