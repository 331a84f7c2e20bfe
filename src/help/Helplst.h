// Help topic lists: the list file of one window's topics, and the rules of the topic list dialog "Select Help Topic".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stelo {

class Prompter;
class SoundPlayer;
class SearchStringState;

// One line of a topic list: the text shown and the file field (a file name in the program directory,
// "begin" for a heading, or empty for a separator line). 138 bytes in the original record layout
// (string[65] + string[71]); held here as texts cut to those lengths.
struct HelpEntry {
  std::string Text; // at most 65 characters
  std::string File; // at most 71 characters

  bool IsSeparator() const { return File.empty(); }
  bool IsHeading() const;
};
inline constexpr size_t kHelpEntryTextMax = 65;
inline constexpr size_t kHelpEntryFileMax = 71;
inline constexpr size_t kHelpEntrySize = 138;
inline constexpr size_t kHelpListLineMax = 80;

// The topics of one window, loaded from the program directory + the list name.
struct HelpList {
  std::string Path;                // as given to LoadHelpList
  std::vector<HelpEntry> Entries;  // in file order
  bool Loaded = false;
  int IOResult = 0;                // of opening or reading
  int LastChosen = 0;              // index of the last chosen entry
};

// The list file's text (Windows-1252 bytes) into entries. Lines are cut to 80 characters; each non-empty
// line holds the topic and the file field as two enclosed tokens. A heading line ("begin") is shown as
// -Topic- and indents the lines after it by two blanks until its "end" line; a separator (an empty entry)
// goes before a heading and after an "end" unless the line before them made no entry.
// Returns nothing when the bytes are not a text file (ioResult then holds the reason).
std::optional<std::vector<HelpEntry>> ParseHelpList(std::string_view bytes, int &ioResult);

// Reads the list file at path. An unreadable or invalid file is reported ("Help File Error" for an
// invalid file, then "File Error" "Cannot Access Help List.") and gives a list that is not loaded.
HelpList LoadHelpList(const std::string &path, Prompter &prompter);

// The search rule of "Find &Topic...": from `from` on, the first entry whose text, trimmed of blanks
// (and lower-cased unless caseDependent), equals the wanted text treated the same way; -1 for none.
int FindTopic(const std::vector<HelpEntry> &entries, const std::string &text, int from, bool caseDependent);

// The topic list dialog's rules, without widgets.
class HelpTopicListObj {
public:
  HelpTopicListObj(Prompter &prompter, SoundPlayer *sound, SearchStringState &search)
      : prompter_(prompter), sound_(sound), search_(search) {}

  // Activation on a list (null: none). Returns false after "No Help List to Display!". The selection
  // starts at the list's last chosen entry; the search text is cleared and its case flag reset.
  bool Activate(HelpList *list);
  HelpList *List() const { return list_; }
  std::vector<std::string> Lines() const;
  int Selected = -1;

  // "Find &Topic...": selects the match and returns true, or shows "<text>" Not Found.
  bool Find(const std::string &text, bool fromCursor, bool caseDependent);
  // "&Read/Print Topic...": true when the dialog closes with OK (the selected entry is then chosen).
  bool Read();
  // "&Close Help Topics": the selection is remembered.
  void CloseTopics();

private:
  Prompter &prompter_;
  SoundPlayer *sound_;
  SearchStringState &search_;
  HelpList *list_ = nullptr;
};

} // namespace stelo
