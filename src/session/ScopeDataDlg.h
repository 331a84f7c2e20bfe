// The "Telescope Parameters" dialog: a thin view over ScopeEdit.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "session/OptionsEdit.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace stelo {

class Prompter;

// One page per telescope; "&OK" stores the entries and the sites edited with "&Site Parameters..." all
// together, "&Cancel" leaves the store as it was. Entries carry "<index>.<field>" object names
// ("1.Aperture"), the site buttons "Site0".."Site2".
class TScopeDataDlg : public QDialog {
  Q_OBJECT
public:
  TScopeDataDlg(OptsObj &store, Prompter &prompter, QWidget *parent = nullptr);
  // Without a store: tells "No Options Assigned!" and gives nothing.
  static std::unique_ptr<TScopeDataDlg> Create(OptsObj *store, Prompter &prompter, QWidget *parent = nullptr);

  // Edits one site; true when closed with OK. By default the "Site Parameters" dialog, run modally.
  std::function<bool(SiteRec &)> SiteDialog;

  QTabWidget *pages() const { return tabs_; }
  QLineEdit *entry(const std::string &key) const;
  void accept() override;

private:
  OptsObj &store_;
  Prompter &prompter_;
  OptsRec work_; // what the dialog has taken so far (the sites); the store changes only on OK
  QTabWidget *tabs_ = nullptr;
  std::map<std::string, QLineEdit *> edits_;
};

} // namespace stelo
