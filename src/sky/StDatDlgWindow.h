// The "Catalog Object" window: shows a RefInfoModel and forwards its buttons and entry changes.
#pragma once

#include <QDialog>
#include <map>

#include "sky/StDatDlg.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace stelo {

class TRefInfoForm1 : public QDialog {
  Q_OBJECT
public:
  TRefInfoForm1(RefInfoModel &model, QWidget *parent = nullptr);
  RefInfoModel &model() { return model_; }
  // FormActivate and showing modally for the selection set in the model.
  int ShowModal();
  // Fills the widgets from the model.
  void SyncFromModel();

  QLineEdit *field(const char *label) const { return fields_.at(label); }
  QLabel *lamp(const char *label) const { return lamps_.at(label); }
  QLabel *spectralLabel() const { return spLabel_; }
  QPushButton *okButton() const { return ok_; }
  QPushButton *cancelButton() const { return cancel_; }
  QPushButton *updateButton() const { return update_; }
  QPushButton *gcvsButton() const { return gcvs_; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  RefInfoEntry &EntryOf(const char *label);
  RefInfoModel &model_;
  std::map<std::string, QLineEdit *> fields_;
  std::map<std::string, QLabel *> lamps_;
  QLabel *spLabel_ = nullptr, *sizeHint_ = nullptr;
  QPushButton *ok_, *cancel_, *update_, *gcvs_;
  bool syncing_ = false;
};

} // namespace stelo
