// Help topic lists: reading the list file, and the rules of the topic list dialog.
#include "help/Helplst.h"

#include <algorithm>
#include <cctype>

#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "help/SearchState.h"
#include "ui/Prompter.h"
#include "ui/Sound.h"

namespace stelo {

namespace {

std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Bytes that never occur in a text file: the control characters other than tab, line feed, form feed,
// carriage return and the old end-of-file mark.
bool IsTextByte(unsigned char c) { return c >= 32 || c == 9 || c == 10 || c == 12 || c == 13 || c == 26; }

constexpr int kInvalidInput = 106;

} // namespace

bool HelpEntry::IsHeading() const { return Lower(Trim(File)) == "begin"; }

std::optional<std::vector<HelpEntry>> ParseHelpList(std::string_view bytes, int &ioResult) {
  ioResult = 0;
  if (!std::all_of(bytes.begin(), bytes.end(), [](char c) { return IsTextByte(static_cast<unsigned char>(c)); })) {
    ioResult = kInvalidInput;
    return std::nullopt;
  }
  std::vector<HelpEntry> entries;
  std::string indent;
  bool lastAddedEntry = false; // no separator above the first heading
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string raw(bytes.substr(pos, end - pos));
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = Win1252ToUtf8(raw.substr(0, kHelpListLineMax));
    if (Trim(line).empty() || line.find_first_not_of(" \t\x1a\f") == std::string::npos) continue;
    const std::string topic = Utf8Left(TakeEnclosed(line, ' '), kHelpEntryTextMax);
    const std::string file = Utf8Left(TakeEnclosed(line, ' '), kHelpEntryFileMax);
    const std::string kind = Lower(Trim(file));
    if (kind == "end") {
      if (!indent.empty()) indent.erase(0, std::min<size_t>(2, indent.size()));
      if (lastAddedEntry) entries.push_back(HelpEntry{});
      lastAddedEntry = false;
      continue;
    }
    HelpEntry entry;
    entry.File = file;
    if (kind == "begin") {
      if (lastAddedEntry) entries.push_back(HelpEntry{});
      entry.Text = Utf8Left(indent + "-" + topic + "-", kHelpEntryTextMax);
      indent += "  ";
    } else {
      entry.Text = Utf8Left(indent + topic, kHelpEntryTextMax);
    }
    // A heading is followed by its topics: no separator goes between it and a heading nested in it.
    lastAddedEntry = kind != "begin";
    entries.push_back(std::move(entry));
  }
  return entries;
}

HelpList LoadHelpList(const std::string &path, Prompter &prompter) {
  HelpList list;
  list.Path = path;
  std::string bytes;
  list.IOResult = ReadFileBytes(path, bytes);
  if (list.IOResult == 0) {
    std::optional<std::vector<HelpEntry>> entries = ParseHelpList(bytes, list.IOResult);
    if (entries) {
      list.Entries = std::move(*entries);
      list.Loaded = true;
      return list;
    }
    prompter.ask("Help File Error",
                 "Help List File " + path + " is Invalid.\r\nProgram will continue with defaults or alternative "
                 "file.\r\n\r\n" + IOErrorText(list.IOResult),
                 Icon::Information, Buttons::Ok);
  }
  prompter.ask("File Error", "Cannot Access Help List.\r\nFile Name: " + path + "\r\n\r\n" + IOErrorText(list.IOResult),
               Icon::Warning, Buttons::Ok);
  return list;
}

int FindTopic(const std::vector<HelpEntry> &entries, const std::string &text, int from, bool caseDependent) {
  const std::string wanted = caseDependent ? Trim(text) : Lower(Trim(text));
  if (wanted.empty()) return -1;
  for (int i = std::max(from, 0); i < static_cast<int>(entries.size()); ++i) {
    const std::string have = caseDependent ? Trim(entries[i].Text) : Lower(Trim(entries[i].Text));
    if (have == wanted) return i;
  }
  return -1;
}

bool HelpTopicListObj::Activate(HelpList *list) {
  list_ = list && list->Loaded ? list : nullptr;
  Selected = -1;
  if (!list_) {
    prompter_.ask("Error", "No Help List to Display!", Icon::Stop, Buttons::Ok);
    return false;
  }
  const int n = static_cast<int>(list_->Entries.size());
  if (n > 0) Selected = std::clamp(list_->LastChosen, 0, n - 1);
  search_.Clear();
  return true;
}

std::vector<std::string> HelpTopicListObj::Lines() const {
  std::vector<std::string> lines;
  if (list_)
    for (const HelpEntry &e : list_->Entries) lines.push_back(e.Text);
  return lines;
}

bool HelpTopicListObj::Find(const std::string &text, bool fromCursor, bool caseDependent) {
  if (!list_) return false;
  const int found = FindTopic(list_->Entries, text, fromCursor ? Selected + 1 : 0, caseDependent);
  if (found < 0) {
    prompter_.ask("String Not Found", "\"" + text + "\" Not Found.", Icon::Information, Buttons::Ok);
    return false;
  }
  Selected = found;
  return true;
}

bool HelpTopicListObj::Read() {
  if (!list_ || Selected < 0 || Selected >= static_cast<int>(list_->Entries.size()) ||
      list_->Entries[Selected].IsSeparator()) {
    if (sound_) sound_->beep();
    return false;
  }
  const HelpEntry &entry = list_->Entries[Selected];
  if (entry.IsHeading()) {
    prompter_.ask("Topic Heading", "Select a Topic Under \"" + TrimLeft(entry.Text) + "\"", Icon::Information,
                  Buttons::Ok);
    return false;
  }
  list_->LastChosen = Selected;
  return true;
}

void HelpTopicListObj::CloseTopics() {
  if (list_ && Selected >= 0) list_->LastChosen = Selected;
}

} // namespace stelo
