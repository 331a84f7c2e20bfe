// The field selection window of the large-scale-structure exercise: the survey fields, one per line; the chosen field's hot list is loaded by the telescope panel.
#include "telescope/LSSFieldsWindow.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/Options.h"
#include "ui/Prompter.h"

namespace stelo {

TLSSFieldsForm1::TLSSFieldsForm1(LSSFieldsObj &model, Prompter &prompter, QWidget *parent)
    : QDialog(parent), model_(model), prompter_(prompter) {
  setWindowTitle(LSSFieldsObj::Caption);
  auto *v = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  QFont f("Courier New");
  f.setStyleHint(QFont::Monospace);
  f.setBold(true);
  f.setPixelSize(13);
  list_->setFont(f);
  list_->setMinimumWidth(380);
  v->addWidget(list_);
  auto *h = new QHBoxLayout;
  load_ = new QPushButton("&Load Selected List", this);
  create_ = new QPushButton("Create &Hot Lists", this);
  close_ = new QPushButton("&Close", this);
  h->addWidget(load_);
  h->addWidget(create_);
  h->addStretch();
  h->addWidget(close_);
  v->addLayout(h);
  connect(load_, &QPushButton::clicked, this, &TLSSFieldsForm1::LoadSelectedClick);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { LoadSelectedClick(); });
  connect(close_, &QPushButton::clicked, this, [this] {
    model_.Close();
    reject();
  });
  connect(create_, &QPushButton::clicked, this, &TLSSFieldsForm1::CreateHotListsClick);
}

void TLSSFieldsForm1::Prepare() {
  const int selected = model_.PrepareShow();
  list_->clear();
  for (const std::string &line : model_.Lines) list_->addItem(QString::fromStdString(line));
  if (selected >= 0) list_->setCurrentRow(selected);
  create_->setVisible(model_.CreateHotListsVisible());
}

std::optional<std::string> TLSSFieldsForm1::Choose() {
  Prepare();
  exec();
  if (!model_.ResultOk) return std::nullopt;
  return model_.Chosen.FieldFile;
}

void TLSSFieldsForm1::LoadSelectedClick() {
  const int row = list_->currentItem() && list_->currentItem()->isSelected() ? list_->currentRow() : -1;
  if (model_.LoadSelected(row)) accept();
}

void TLSSFieldsForm1::CreateHotListsClick() {
  const std::optional<std::string> file = prompter_.chooseOpenFile(
      "Locate LSS Field Files for Conversion", model_.CreateStartDir(),
      "LSS Field Files|*.txt");
  if (file) model_.CreateHotLists(*file);
}

} // namespace stelo
