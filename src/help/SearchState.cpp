// What the search dialog keeps between uses.
#include "help/SearchState.h"

#include "foundations/StringUt.h"

namespace stelo {

SearchStringState::Choice SearchStringState::Accept(const std::string &text, bool caseDependent, bool fromCursor) {
  CaseDependent = caseDependent;
  Text = Utf8Left(text, kMaxText);
  Last = Text.empty() ? Cancelled : fromCursor ? FromCursor : FromTop;
  return Last;
}

SearchStringState &SharedSearchState() {
  static SearchStringState state;
  return state;
}

} // namespace stelo
