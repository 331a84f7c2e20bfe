// The "Radio Simulation Options" and "Radio File Options" dialogs, with their editing rules (RadiOptsEdit).
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "session/OptionsEdit.h"
#include "session/RadiOpts.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace stelo {

class Prompter;

// Entry texts, switch states and the two choices of "Radio Simulation Options".
struct RadiOptsForm : EntryForm {
  int ScopeType = 0;
  int IDMode = 0;
};

// Editing rules of the radio dialogs, without widgets. Works on one record in place (the store's record
// or a working copy); "&Cancel" restores the snapshot taken when the dialog opened.
class RadiOptsEdit {
public:
  // Numeric entries in the order in which OK stores them. Keys are the record field names.
  static const std::vector<NumField<RadiOptsRec>> &NumFields();
  // Switches: key and caption. "FastSlew" stands for MaxSlewRate (5 checked, 4 not).
  struct Switch {
    std::string key;
    std::string label;
  };
  static const std::vector<Switch> &Switches();
  // Item captions of "&Telescope Type" and "Pulsar &Identification".
  static const std::vector<std::string> &ScopeTypes();
  static const std::vector<std::string> &IDModes();

  RadiOptsEdit(RadiOptsRec &rec, Prompter &prompter);

  // Re-takes the snapshot (the dialog is opened again).
  void Begin();
  RadiOptsForm Load() const;
  // "&OK": switches and choices first, then the numbers in NumFields order. A number that does not parse
  // shows "Non-Numeric Value!" and gives false (failedKey() names it); the numbers before it stay stored.
  bool Accept(const RadiOptsForm &form);
  // "&Cancel": the whole record as it was when the dialog opened.
  void Cancel();

  const RadiOptsRec &Snapshot() const { return snapshot_; }
  const std::string &failedKey() const { return failedKey_; }
  RadiOptsRec &rec() { return rec_; }

  // "Radio File Options": the eight names, keyed by field name, in dialog order.
  struct FileEntry {
    std::string key;
    std::string label;
    std::string RadiOptsRec::*field;
  };
  static const std::vector<FileEntry> &FileEntries();
  static constexpr size_t kFileNameLen = 71;
  static EntryForm LoadFiles(const RadiOptsRec &rec);
  // OK copies all eight back, each cut to kFileNameLen characters.
  static void AcceptFiles(const EntryForm &form, RadiOptsRec &rec);

  // "&Site...": the site dialog's record made from the radio site (name cut to 40 characters, horizon
  // from HorzLimit), and what OK takes back (name, longitude, latitude, altitude, UtLt; not the horizon).
  static SiteRec SiteOf(const RadiOptsRec &rec);
  static void TakeSite(const SiteRec &site, RadiOptsRec &rec);
  // Runs the site dialog on a copy; true when it was closed with OK and the site was taken over.
  bool EditSite(const std::function<bool(SiteRec &)> &dialog);

private:
  RadiOptsRec &rec_;
  Prompter &prompter_;
  RadiOptsRec snapshot_;
  std::string failedKey_;
};

// "Radio File Options": one entry per file name; OK copies them into the record.
// Entries carry the record field names as object names.
class TRadioFlDlg : public QDialog {
  Q_OBJECT
public:
  explicit TRadioFlDlg(RadiOptsRec &rec, QWidget *parent = nullptr);
  QLineEdit *entry(const std::string &key) const;
  void accept() override;

private:
  RadiOptsRec &rec_;
  std::map<std::string, QLineEdit *> edits_;
};

// "Radio Simulation Options". Edits the record in place; "&Cancel" (or closing) restores it as it was
// when the dialog was shown. Controls carry the record field names as object names ("HorzLimit",
// "FastSlew", ...); the choice buttons are "ScopeType<n>" and "IDMode<n>".
class TRadiOptsDlg : public QDialog {
  Q_OBJECT
public:
  TRadiOptsDlg(RadiOptsRec &rec, Prompter &prompter, QWidget *parent = nullptr);
  TRadiOptsDlg(RadiOptsObj &store, Prompter &prompter, QWidget *parent = nullptr)
      : TRadiOptsDlg(store.Opts(), prompter, parent) {}
  // Runs the dialog modally on the store's record: true when closed with OK (the radio options changed).
  // This is what the optical options dialog's "&Radio..." runs.
  static bool Run(RadiOptsObj &store, Prompter &prompter, QWidget *parent = nullptr);

  RadiOptsEdit &model() { return model_; }
  QLineEdit *entry(const std::string &key) const;
  QCheckBox *checkBox(const std::string &key) const;
  QPushButton *button(const std::string &name) const; // "OK", "Cancel", "Files", "Site"
  int scopeType() const;
  int idMode() const;

  // "&Files..." and "&Site...": by default the file dialog and the site dialog, run modally.
  std::function<void()> OpenFiles;
  std::function<bool(SiteRec &)> SiteDialog;

  void accept() override;
  void reject() override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void fill();
  RadiOptsForm read() const;

  RadiOptsRec &rec_;
  Prompter &prompter_;
  RadiOptsEdit model_;
  std::map<std::string, QLineEdit *> edits_;
  std::map<std::string, QCheckBox *> flags_;
  std::map<std::string, QPushButton *> buttons_;
  QButtonGroup *scopeType_ = nullptr;
  QButtonGroup *idMode_ = nullptr;
};

} // namespace stelo
