// The "Catalog Object" window.
#include "sky/StDatDlgWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelo {

namespace {
const char *const kLabels[] = {"ID #:", "RA:", "Dec:", "V Mag:", "Type:", "B-V:", "U-B:", "Z:", "Size:", "Spectral"};

QString LampStyle(RefInfoLamp lamp) {
  const char *colour = "#303030";
  switch (lamp) {
  case RefInfoLamp::Red: colour = "#ff2020"; break;
  case RefInfoLamp::Yellow: colour = "#ffe000"; break;
  case RefInfoLamp::Grey: colour = "#a0a0a0"; break;
  case RefInfoLamp::Off: break;
  }
  return QString("background-color: %1; border: 1px solid gray; border-radius: 5px;").arg(colour);
}
} // namespace

TRefInfoForm1::TRefInfoForm1(RefInfoModel &model, QWidget *parent) : QDialog(parent), model_(model) {
  setWindowTitle(RefInfoModel::kCaption);
  auto *layout = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  int row = 0;
  for (const char *label : kLabels) {
    QLabel *l = new QLabel(label, this);
    if (std::string(label) == "Spectral") spLabel_ = l;
    grid->addWidget(l, row, 0);
    auto *e = new QLineEdit(this);
    e->setMinimumWidth(180);
    grid->addWidget(e, row, 1);
    fields_[label] = e;
    const std::string key = label;
    if (key == "B-V:" || key == "U-B:" || key == "Spectral") {
      auto *lamp = new QLabel(this);
      lamp->setFixedSize(10, 10);
      grid->addWidget(lamp, row, 2);
      lamps_[label] = lamp;
    }
    if (key == "Size:") {
      sizeHint_ = new QLabel(this);
      grid->addWidget(sizeHint_, row, 2, 1, 2);
    }
    connect(e, &QLineEdit::textEdited, this, [this, label](const QString &text) {
      if (syncing_) return;
      model_.EntryChanged(EntryOf(label), text.toStdString());
      SyncFromModel();
    });
    ++row;
  }
  layout->addLayout(grid);
  auto *buttons = new QHBoxLayout;
  ok_ = new QPushButton("OK", this);
  cancel_ = new QPushButton("Cancel", this);
  update_ = new QPushButton("Update", this);
  gcvs_ = new QPushButton("GCVS", this);
  for (QPushButton *b : {ok_, cancel_, update_, gcvs_}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (model_.Ok()) accept();
    else SyncFromModel();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    model_.Cancel();
    reject();
  });
  connect(update_, &QPushButton::clicked, this, [this] {
    model_.Update();
    SyncFromModel();
  });
  connect(gcvs_, &QPushButton::clicked, this, [this] { model_.Gcvs(); });
}

RefInfoEntry &TRefInfoForm1::EntryOf(const char *label) {
  const std::string k = label;
  if (k == "ID #:") return model_.Id;
  if (k == "RA:") return model_.RA;
  if (k == "Dec:") return model_.Dec;
  if (k == "V Mag:") return model_.VMag;
  if (k == "Type:") return model_.Type;
  if (k == "B-V:") return model_.BV;
  if (k == "U-B:") return model_.UB;
  if (k == "Z:") return model_.Z;
  if (k == "Size:") return model_.Size;
  return model_.Spectral;
}

void TRefInfoForm1::SyncFromModel() {
  syncing_ = true;
  for (const char *label : kLabels) {
    const RefInfoEntry &e = EntryOf(label);
    QLineEdit *f = fields_.at(label);
    if (f->text().toStdString() != e.text) f->setText(QString::fromStdString(e.text));
    f->setEnabled(e.enabled);
    f->setReadOnly(e.readOnly);
  }
  QFont typeFont = fields_.at("Type:")->font();
  typeFont.setBold(model_.TypeHighlighted);
  fields_.at("Type:")->setFont(typeFont);
  fields_.at("Type:")->setStyleSheet(model_.TypeHighlighted ? "color: #c00000;" : "");
  spLabel_->setText(QString::fromStdString(model_.SpectralLabel));
  sizeHint_->setText(QString::fromStdString(model_.SizeHint));
  lamps_.at("B-V:")->setStyleSheet(LampStyle(model_.BVLamp));
  lamps_.at("U-B:")->setStyleSheet(LampStyle(model_.UBLamp));
  lamps_.at("Spectral")->setStyleSheet(LampStyle(model_.SpectralLamp));
  update_->setEnabled(model_.UpdateEnabled);
  gcvs_->setEnabled(model_.GcvsEnabled);
  syncing_ = false;
}

void TRefInfoForm1::showEvent(QShowEvent *event) {
  model_.Activate();
  SyncFromModel();
  ok_->setFocus();
  QDialog::showEvent(event);
}

int TRefInfoForm1::ShowModal() { return exec(); }

} // namespace stelo
