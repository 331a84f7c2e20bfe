// The "Site Parameters" dialog: a thin view over StationEdit.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "session/OptionsEdit.h"

class QLineEdit;
class QRadioButton;

namespace stelo {

class Prompter;

// Edits one site record; it is changed only when OK validates. Entries carry the StationEdit keys as
// object names ("LongDeg", "UtLt", ...), the hemisphere choices "East"/"West" and "North"/"South".
class TStationDlg : public QDialog {
  Q_OBJECT
public:
  TStationDlg(SiteRec &site, Prompter &prompter, QWidget *parent = nullptr);

  QLineEdit *entry(const std::string &key) const;
  QRadioButton *choice(const std::string &name) const;
  void accept() override;

private:
  SiteRec &site_;
  Prompter &prompter_;
  std::map<std::string, QLineEdit *> edits_;
  std::map<std::string, QRadioButton *> choices_;
};

} // namespace stelo
