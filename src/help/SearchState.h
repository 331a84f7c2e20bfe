// What the search dialog keeps between uses: the search text, "Case Dependent" and the last start choice.
#pragma once

#include <optional>
#include <string>

namespace stelo {

class SearchStringState {
public:
  enum Choice { Cancelled = 0, FromTop = 1, FromCursor = 2 };
  static constexpr size_t kMaxText = 80;

  std::string Text;
  bool CaseDependent = false;
  Choice Last = Cancelled;

  // "From &Top" / "&From Cursor": keeps the text (cut to 80 characters) and the flag. An empty text
  // counts as "&Cancel". Returns the choice that was made.
  Choice Accept(const std::string &text, bool caseDependent, bool fromCursor);
  void Cancel() { Last = Cancelled; }
  // Text cleared and the case flag reset (the topic list does this when it opens).
  void Clear() {
    Text.clear();
    CaseDependent = false;
  }
};

// The one search dialog state of the program, shared by the help windows and the list windows.
SearchStringState &SharedSearchState();

} // namespace stelo
