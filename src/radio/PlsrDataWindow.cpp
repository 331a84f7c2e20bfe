// The pulsar parameters window ("Pulsar Parameters") and its find dialog ("Find Pulsar Data").
#include "radio/PlsrDataWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace stelo {

namespace {
QString S(const std::string &s) { return QString::fromStdString(s); }
} // namespace

TSearchInput1::TSearchInput1(QWidget *parent) : QDialog(parent) {
  setWindowTitle("Find Pulsar Data");
  auto *layout = new QVBoxLayout(this);
  name_ = new QLineEdit(this);
  name_->setMaxLength(12);
  layout->addWidget(name_);
  b1950_ = new QRadioButton("B1950 Name", this);
  j2000_ = new QRadioButton("J2000 Name", this);
  layout->addWidget(b1950_);
  layout->addWidget(j2000_);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

TPlsrDataForm1::TPlsrDataForm1(PlsrList &list, Prompter &prompter, QWidget *parent)
    : QDialog(parent), model_(list, prompter) {
  setWindowTitle("Pulsar Parameters");
  auto *layout = new QVBoxLayout(this);
  values_ = new QLabel(this);
  values_->setFont(QFont("Monospace"));
  values_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(values_);
  auto *form = new QFormLayout;
  date_ = new QLineEdit(this);
  density_ = new QLineEdit(this);
  form->addRow("Date (JD - 2400000)", date_);
  form->addRow("Electron density (cm^-3)", density_);
  layout->addLayout(form);
  auto *row = new QHBoxLayout;
  prev_ = new QPushButton("&Prev", this);
  next_ = new QPushButton("&Next", this);
  update_ = new QPushButton("&Update", this);
  auto *reset = new QPushButton("&Reset", this);
  auto *find = new QPushButton("Find &Pulsar...", this);
  auto *exit = new QPushButton("&Exit", this);
  for (QPushButton *b : {prev_, next_, update_, reset, find, exit}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  layout->addLayout(row);
  find_ = new TSearchInput1(this);

  connect(prev_, &QPushButton::clicked, this, [this] {
    if (!model_.Prev()) QApplication::beep();
    SyncFromModel();
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    if (!model_.Next()) QApplication::beep();
    SyncFromModel();
  });
  auto edited = [this] {
    update_->setEnabled(true);
    update_->setDefault(true);
  };
  connect(date_, &QLineEdit::textEdited, this, edited);
  connect(density_, &QLineEdit::textEdited, this, edited);
  connect(update_, &QPushButton::clicked, this, [this] {
    if (!model_.Update(date_->text().toStdString(), density_->text().toStdString())) QApplication::beep();
    SyncFromModel();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    model_.Reset(now_);
    SyncFromModel();
  });
  connect(find, &QPushButton::clicked, this, [this] { FindPulsar(); });
  connect(exit, &QPushButton::clicked, this, [this] {
    find_->hide();
    close();
  });
}

void TPlsrDataForm1::Activate(const std::string &currentJName, const std::string &currentBName, int idMode,
                              Extended jd) {
  now_ = jd;
  currentJ_ = currentJName;
  currentB_ = currentBName;
  idMode_ = idMode;
  model_.Activate(currentJName, jd);
  SyncFromModel();
}

void TPlsrDataForm1::FindPulsar() {
  if (!findInitialised_) {
    findInitialised_ = true;
    const bool j2000 = idMode_ == 2;
    (j2000 ? find_->j2000Button() : find_->b1950Button())->setChecked(true);
    find_->nameEdit()->setText(S(j2000 ? currentJ_ : currentB_));
  }
  if (Exec(*find_) != QDialog::Accepted) return;
  model_.Find(find_->nameEdit()->text().toStdString(), find_->j2000Button()->isChecked());
  SyncFromModel();
}

void TPlsrDataForm1::SyncFromModel() {
  const PlsrDataFields f = model_.Fields();
  values_->setText(S("J2000 Name   " + f.JName + "\nB1950 Name   " + f.BName + "\nRA (J2000)   " + f.RA +
                     "\nDec (J2000)  " + f.Dec + "\nP0 (s)       " + f.P0 + "\nP-dot        " + f.PDot +
                     "\nEpoch (MJD)  " + f.PEpoch + "\nT sky (K)    " + f.TSky + "\nDM (pc/cm3)  " + f.DM +
                     "\nW50 (ms)     " + f.W50 + "\nS400 (mJy)   " + f.S400 + "\nS600 (mJy)   " + f.S600 +
                     "\nS1400 (mJy)  " + f.S1400 + "\n\nPeriod at date (s)  " + f.Period + "\nDistance (pc)       " +
                     f.Distance));
  date_->setText(S(f.Date));
  density_->setText(S(f.Density));
  update_->setEnabled(false);
  update_->setDefault(false);
}

} // namespace stelo
