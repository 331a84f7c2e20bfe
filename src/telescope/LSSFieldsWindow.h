// The field selection window of the large-scale-structure exercise, "Select LSS Field".
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "telescope/LSSFields.h"

class QListWidget;
class QPushButton;

namespace stelo {

class TLSSFieldsForm1 : public QDialog {
  Q_OBJECT
public:
  TLSSFieldsForm1(LSSFieldsObj &model, Prompter &prompter, QWidget *parent = nullptr);

  // Fills the list from the model (reading the field list at the first showing).
  void Prepare();
  // Shows the window modally; the chosen field's hot list file name after OK.
  std::optional<std::string> Choose();

  QListWidget *list() const { return list_; }
  QPushButton *loadButton() const { return load_; }
  QPushButton *closeButton() const { return close_; }
  QPushButton *createButton() const { return create_; }

public slots:
  void LoadSelectedClick();
  void CreateHotListsClick();

private:
  LSSFieldsObj &model_;
  Prompter &prompter_;
  QListWidget *list_ = nullptr;
  QPushButton *load_ = nullptr, *close_ = nullptr, *create_ = nullptr;
};

} // namespace stelo
