// The help text window's model: a topic's text from its file, wrapped and framed, with related topics, back history, search and the printed page.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "help/Helplst.h"

namespace stelo {

class Prompter;
class SearchStringState;
struct OptsRec;
struct LoginRec;

// The lines of one topic in a help file's text (Windows-1252 bytes). A file whose first line does not
// begin with "*" is one topic. Otherwise the topic starts after the first line that, lower-cased,
// contains "*" and the lower-cased topic, and runs to the next line that begins and ends with "*".
// False when the file has several topics and none is this one.
bool TopicTextLines(std::string_view fileBytes, const std::string &topic, std::vector<std::string> &lines);

// The displayed lines: one blank line, every text line framed by two blanks on each side (lines of 73
// characters or more wrapped at 72 first), one blank line.
std::vector<std::string> FramedHelpLines(const std::vector<std::string> &textLines);

// The first displayed line that, upper-cased, holds "RELATED TOPICS"; -1 when there is none.
int RelatedTopicsLine(const std::vector<std::string> &lines);

class HelpTextObj {
public:
  HelpTextObj(Prompter &prompter, SearchStringState &search) : prompter_(prompter), search_(search) {}

  std::string PgmDir;              // the help directory (the program directory), with its separator
  HelpList *CurrentList = nullptr; // the topic list that related topics and "Show Help &Topics..." use
  std::vector<HelpEntry> History;  // topics shown, most recent last
  std::vector<std::string> Lines;  // displayed
  int RelatedLine = -1;
  std::string Caption;             // "Help - " + topic
  // Pixel width of a displayed line (the window sets its font's measure); 8 pixels per character otherwise.
  std::function<int(const std::string &)> TextWidth;
  // Pixel width of the widest displayed line.
  int WidestLine() const;

  // Shows an entry's topic; without keepHistory the history is emptied first. True when the text is
  // ready to show (the entry is then the last in the history); false after a message.
  bool ShowTopic(const HelpEntry &entry, bool keepHistory);
  // "&Back" is offered while there is an earlier topic.
  bool BackEnabled() const { return History.size() > 1; }
  // "&Back": the last topic is dropped and the one before it shown.
  bool Back();
  // A double click on a displayed line: below the related topics line (anywhere when there is none) a line
  // that names a topic of the current list shows that topic, keeping the history. True when it did.
  bool DoubleClick(int line);
  // "&Search Text...": the line to select, or -1 after the "Not Found." message.
  int SearchText(const std::string &text, int from, bool caseDependent);
  // "Show Help &Topics..." is offered when a topic list is current.
  bool TopicsEnabled() const { return CurrentList && CurrentList->Loaded; }
  // Closing the window: the history is emptied unless it closes to show another topic.
  void Closed(bool toShowAnother);

  // The printed page: the job title, and each line with its row (in line heights from the top) and its
  // indent (printer units, added to the page's left margin).
  struct PrintLine {
    int Row;
    int Indent;
    std::string Text;
  };
  static std::string PrintJobTitle(const LoginRec *login);
  std::vector<PrintLine> PrintPage(double nowSerial, const OptsRec *opts, const LoginRec *login) const;

private:
  Prompter &prompter_;
  SearchStringState &search_;
};

} // namespace stelo
