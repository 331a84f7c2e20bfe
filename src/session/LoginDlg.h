// The "Student Accounting" login dialog: a thin view over the login rules of session/Login.h.
#pragma once

#include <QDialog>
#include <array>

#include "session/Login.h"

class QLineEdit;
class QPushButton;

namespace stelo {

class Prompter;
struct OptsRec;

// Four name entries ("Student #1:" .. "Student #4:", object names "Student1".."Student4", at most
// 40 characters), "Laboratory Table Number:" (object name "TableNo", at most 4) and one "OK" button.
// Opening empties the record's names and shows the options' table number. OK runs ConfirmLogin and
// closes only when it agrees; the record is then complete. There is no way out but OK: Escape and
// the close box are ignored, so exec() always ends Accepted.
class TLoginDlg : public QDialog {
  Q_OBJECT
public:
  TLoginDlg(LoginRec &rec, const OptsRec &opts, Prompter &prompter, QWidget *parent = nullptr);

  QLineEdit *nameEntry(int index) const { return names_.at(static_cast<size_t>(index)); } // 0..3
  QLineEdit *tableEntry() const { return table_; }
  QPushButton *okButton() const { return ok_; }

  void accept() override;
  void reject() override;

private:
  LoginRec &rec_;
  Prompter &prompter_;
  std::array<QLineEdit *, 4> names_{};
  QLineEdit *table_ = nullptr;
  QPushButton *ok_ = nullptr;
};

} // namespace stelo
