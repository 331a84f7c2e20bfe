// The catalogue builder dialog (input file and magnitude limit) and the running of the builders behind the telescope panel's "&Database Update" menu.
#pragma once

#include <QDialog>
#include <memory>

#include "catalogue_tools/NkdEyeFl.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace stelo {

struct OptsRec;
class TInfoListForm1;

class TNakedEyeDlg : public QDialog {
  Q_OBJECT
public:
  TNakedEyeDlg(NakedEyeDlgModel &model, QWidget *parent = nullptr);
  NakedEyeDlgModel &model() { return model_; }
  QLineEdit *nameField() const { return name_; }
  QLineEdit *limitField() const { return limit_; }
  QLabel *limitLabel() const { return limitLabel_; }
  QLabel *limitHint() const { return hint_; }
  QPushButton *okButton() const { return ok_; }
  // OK as the button does it (for tests).
  void OkClick();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void SyncFromModel();
  NakedEyeDlgModel &model_;
  QLineEdit *name_, *limit_;
  QLabel *limitLabel_, *hint_;
  QPushButton *ok_, *cancel_;
};

// The builders behind the "&Database Update" menu: types 0 (naked-eye file), 4 (quasar spectrum file) and
// 5 (2MASS segment) of this unit, and 1, 2 (galaxy catalogues from PGC and CfA) and 3 (quasar catalogue) of
// the galaxy and quasar builders. Sets the type, shows the dialog and runs the builder after OK in the
// progress window; a report opens in a list window.
class CatalogueBuilderRunner {
public:
  CatalogueBuilderRunner(const OptsRec &opts, Prompter &prompter, QWidget *parent);
  ~CatalogueBuilderRunner();
  // True when the builder ran.
  bool Run(int type);
  // Whether this unit runs a builder type.
  static bool Handles(int type) { return type >= BuildNakedEye && type <= BuildConvert2MASS; }
  // The report window of the last run (null before).
  TInfoListForm1 *reportWindow() const { return reportWindow_.get(); }
  // Replaces the dialog (tests answer it without showing it): true for OK.
  std::function<bool(NakedEyeDlgModel &)> ShowDialog;

private:
  const OptsRec &opts_;
  Prompter &prompter_;
  QWidget *parent_;
  std::unique_ptr<InfoListObj> report_;
  std::unique_ptr<TInfoListForm1> reportWindow_;
};

} // namespace stelo
