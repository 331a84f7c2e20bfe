// The "File Name Options" dialog: a thin view over FileOptsEdit.
#pragma once

#include <QDialog>
#include <map>
#include <memory>
#include <string>

#include "session/OptionsEdit.h"

class QLineEdit;
class QTabWidget;

namespace stelo {

class Prompter;

// One text entry per file name of the options; double-clicking a directory or file entry opens a chooser.
// Entries carry the record field names as object names.
class TFileOptsDlg : public QDialog {
  Q_OBJECT
public:
  TFileOptsDlg(OptsObj &store, Prompter &prompter, QWidget *parent = nullptr);
  // Without a store: tells "No Options Assigned!" and gives nothing.
  static std::unique_ptr<TFileOptsDlg> Create(OptsObj *store, Prompter &prompter, QWidget *parent = nullptr);

  QTabWidget *pages() const { return tabs_; }
  QLineEdit *entry(const std::string &key) const;
  // What a double-click on the entry does: runs its chooser and puts the choice into the entry.
  void chooseFor(const std::string &key);

  void accept() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void fill();

  OptsObj &store_;
  Prompter &prompter_;
  QTabWidget *tabs_ = nullptr;
  std::map<std::string, QLineEdit *> edits_;
};

} // namespace stelo
