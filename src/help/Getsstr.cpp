// The search dialog TGetSrchStrDlg.
#include "help/Getsstr.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelo {

TGetSrchStrDlg::TGetSrchStrDlg(QWidget *parent, SearchStringState &state) : QDialog(parent), state_(state) {
  setWindowTitle("Find Text String");
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Search String:", this));
  text_ = new QLineEdit(this);
  text_->setMaxLength(static_cast<int>(SearchStringState::kMaxText));
  layout->addWidget(text_);
  case_ = new QCheckBox("Case Dependent", this);
  layout->addWidget(case_);
  auto *begin = new QGroupBox("Begin Search:", this);
  auto *buttons = new QHBoxLayout(begin);
  top_ = new QPushButton("From &Top", begin);
  cursor_ = new QPushButton("&From Cursor", begin);
  cancel_ = new QPushButton("&Cancel", begin);
  top_->setDefault(true);
  buttons->addWidget(top_);
  buttons->addWidget(cursor_);
  buttons->addWidget(cancel_);
  layout->addWidget(begin);
  connect(top_, &QPushButton::clicked, this, [this] { Choose(false); });
  connect(cursor_, &QPushButton::clicked, this, [this] { Choose(true); });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    state_.Cancel();
    done(Cancelled);
  });
}

void TGetSrchStrDlg::showEvent(QShowEvent *event) {
  text_->setText(QString::fromStdString(state_.Text));
  case_->setChecked(state_.CaseDependent);
  text_->selectAll();
  text_->setFocus();
  QDialog::showEvent(event);
}

void TGetSrchStrDlg::Choose(bool fromCursor) {
  done(state_.Accept(text_->text().toStdString(), case_->isChecked(), fromCursor));
}

TGetSrchStrDlg::Choice TGetSrchStrDlg::Ask(const std::string &caption) {
  setWindowTitle(QString::fromStdString(caption));
  const int result = exec();
  if (result != FromTop && result != FromCursor) {
    state_.Cancel();
    return Cancelled;
  }
  return static_cast<Choice>(result);
}

} // namespace stelo
