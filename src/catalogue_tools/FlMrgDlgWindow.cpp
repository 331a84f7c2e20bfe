// The dialog "Merge Data into Catalog" in its generation mode.
#include "catalogue_tools/FlMrgDlgWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "catalogue_tools/CatUpdate.h"

namespace stelo {

TFlMrgDlg::TFlMrgDlg(Prompter &prompter, const std::string &fileText, QWidget *parent)
    : QDialog(parent), prompter_(prompter) {
  setWindowTitle("Merge Data into Catalog");
  auto *grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Modified GSC File", this), 0, 0);
  auto *file = new QLineEdit(QString::fromStdString(fileText), this);
  file->setReadOnly(true);
  grid->addWidget(file, 0, 1);
  // The field centre and equinox choices of the merge mode do not apply to the generation.
  auto *centre = new QCheckBox("Field Center", this);
  auto *equinox = new QCheckBox("B1950 Equinox", this);
  centre->setEnabled(false);
  equinox->setEnabled(false);
  grid->addWidget(centre, 1, 0);
  grid->addWidget(equinox, 1, 1);
  restartBox_ = new QCheckBox("Restart at Record Number:", this);
  restartEntry_ = new QLineEdit(this);
  grid->addWidget(restartBox_, 2, 0);
  grid->addWidget(restartEntry_, 2, 1);
  auto *buttons = new QHBoxLayout;
  ok_ = new QPushButton("OK", this);
  auto *cancel = new QPushButton("Cancel", this);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  ok_->setDefault(true);
  ok_->setFocus();
  connect(ok_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFlMrgDlg::OkClick() {
  if (AcceptRestartEntry(restartBox_->isChecked(), restartEntry_->text().trimmed().toStdString(), restart_, prompter_))
    accept();
}

} // namespace stelo
