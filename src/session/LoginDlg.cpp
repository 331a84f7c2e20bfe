// The "Student Accounting" login dialog.
#include "session/LoginDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/Options.h"
#include "ui/Prompter.h"

namespace stelo {

TLoginDlg::TLoginDlg(LoginRec &rec, const OptsRec &opts, Prompter &prompter, QWidget *parent)
    : QDialog(parent), rec_(rec), prompter_(prompter) {
  setWindowTitle("Student Accounting");
  setModal(true);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("Enter Student Name(s)  (Firstname...Lastname)", this));

  const LoginEntries shown = OpenLogin(rec_, opts);
  auto *form = new QFormLayout;
  for (int i = 0; i < 4; ++i) {
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString("Student%1").arg(i + 1));
    edit->setMaxLength(static_cast<int>(kLoginNameLen));
    edit->setText(QString::fromStdString(shown.Names[static_cast<size_t>(i)]));
    form->addRow(QString("Student #%1:").arg(i + 1), edit);
    names_[static_cast<size_t>(i)] = edit;
  }
  table_ = new QLineEdit(this);
  table_->setObjectName("TableNo");
  table_->setMaxLength(static_cast<int>(kTableNoLen));
  table_->setText(QString::fromStdString(shown.TableNo));
  form->addRow("Laboratory Table Number:", table_);
  lay->addLayout(form);

  auto *row = new QHBoxLayout;
  row->addStretch();
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OK");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &TLoginDlg::accept);
  row->addWidget(ok_);
  row->addStretch();
  lay->addLayout(row);
  names_[0]->setFocus();
}

void TLoginDlg::accept() {
  LoginEntries entries;
  for (size_t i = 0; i < 4; ++i) entries.Names[i] = names_[i]->text().toStdString();
  entries.TableNo = table_->text().toStdString();
  if (ConfirmLogin(rec_, entries, prompter_)) QDialog::accept();
}

void TLoginDlg::reject() {}

} // namespace stelo
