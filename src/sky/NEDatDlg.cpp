// The "Naked Eye Star" window.
#include "sky/NEDatDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelo {

TNkdEyeDataForm::TNkdEyeDataForm(QWidget *parent) : QDialog(parent) {
  setWindowTitle("Naked Eye Star");
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  auto field = [&](const char *label) {
    auto *e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setMinimumWidth(160);
    form->addRow(label, e);
    return e;
  };
  ra_ = field("RA:");
  dec_ = field("Dec:");
  v_ = field("V Mag:");
  layout->addLayout(form);
  ok_ = new QPushButton("OK", this);
  ok_->setDefault(true);
  layout->addWidget(ok_, 0, Qt::AlignHCenter);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void TNkdEyeDataForm::SetStar(const NakedEyeStar &star) {
  const NakedEyeStarTexts t = NakedEyeStarInfo(star);
  ra_->setText(QString::fromStdString(t.ra));
  dec_->setText(QString::fromStdString(t.dec));
  v_->setText(QString::fromStdString(t.v));
}

} // namespace stelo
