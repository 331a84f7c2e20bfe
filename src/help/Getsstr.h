// The search dialog TGetSrchStrDlg: the search text, "Case Dependent" and where to begin, for every list and help window.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "help/SearchState.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace stelo {

// On showing, the dialog takes the kept text and flag (text selected); "From &Top" and "&From Cursor"
// keep them and close with their choice, an empty text counting as "&Cancel". exec() returns the
// SearchStringState::Choice.
class TGetSrchStrDlg : public QDialog {
  Q_OBJECT
public:
  enum Choice { Cancelled = SearchStringState::Cancelled, FromTop = SearchStringState::FromTop,
                FromCursor = SearchStringState::FromCursor };

  explicit TGetSrchStrDlg(QWidget *parent = nullptr, SearchStringState &state = SharedSearchState());

  // Shows the dialog with a caption; the choice (the text and flag are then in state()).
  Choice Ask(const std::string &caption);

  SearchStringState &state() { return state_; }
  QLineEdit *textEntry() const { return text_; }
  QCheckBox *caseBox() const { return case_; }
  QPushButton *fromTopButton() const { return top_; }
  QPushButton *fromCursorButton() const { return cursor_; }
  QPushButton *cancelButton() const { return cancel_; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  void Choose(bool fromCursor);
  SearchStringState &state_;
  QLineEdit *text_;
  QCheckBox *case_;
  QPushButton *top_, *cursor_, *cancel_;
};

} // namespace stelo
