// The dialog "Merge Data into Catalog" in its generation mode (generated spectral types and colours).
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace stelo {

class Prompter;

class TFlMrgDlg : public QDialog {
  Q_OBJECT
public:
  // fileText: the modified catalogue's directory, shown read-only.
  TFlMrgDlg(Prompter &prompter, const std::string &fileText, QWidget *parent = nullptr);

  // The region to resume at (0: from the start), valid after OK.
  int RestartRegion() const { return restart_; }
  QCheckBox *restartBox() const { return restartBox_; }
  QLineEdit *restartEntry() const { return restartEntry_; }
  QPushButton *okButton() const { return ok_; }

private:
  void OkClick();
  Prompter &prompter_;
  QCheckBox *restartBox_;
  QLineEdit *restartEntry_;
  QPushButton *ok_;
  int restart_ = 0;
};

} // namespace stelo
