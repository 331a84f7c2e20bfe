// The progress window with time estimate TGaugeForm2.
#include "help/Pgr2Gage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundations/DateTime.h"
#include "foundations/StringUt.h"
#include "ui/Prompter.h"

namespace stelo {

namespace {
TGaugeForm2 *gGauge2 = nullptr;

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}
} // namespace

std::string Gauge2Obj::HoursMinutesText(double days) {
  const double h = days * 24;
  const double whole = std::trunc(h);
  return Fixed(whole, 0) + " Hr " + Fixed((h - whole) * 60, 2) + " Min";
}

double Gauge2Obj::NowSerial_() const { return Now ? Now() : NowSerial(); }

void Gauge2Obj::Begin(const std::string &title, const std::string &dirText, double total,
                      const std::string &cancelQuestion) {
  Caption = title;
  DirText = dirText;
  question_ = cancelQuestion;
  Gauge = 0;
  base_ = carried_ = current_ = 0;
  total_ = total;
  start_ = NowSerial_();
  Percent = "0.000";
  Elapsed.clear();
  Remaining.clear();
  Records.clear();
  OkVisible = false;
  CancelVisible = true;
  Closed = false;
  running_ = true;
}

void Gauge2Obj::Update(const std::string &dirText, const std::string &countText, double count) {
  DirText = dirText;
  const double p = total_ != 0 ? count * 100 / total_ : 0;
  Gauge = static_cast<int>(std::lround(p));
  Percent = Fixed(p, 3);
  current_ = NowSerial_() - start_;
  Elapsed = HoursMinutesText(current_ + carried_);
  const double done = count - base_;
  const double remaining = done != 0 ? ((total_ - base_) / done - 1) * current_ : 0;
  Remaining = HoursMinutesText(remaining);
  Records = countText;
}

void Gauge2Obj::Restart(double count) {
  base_ = count;
  const double now = NowSerial_();
  carried_ = now - start_;
  start_ = now;
}

void Gauge2Obj::Finish() {
  OkVisible = true;
  CancelVisible = false;
}

void Gauge2Obj::CancelClick() {
  if (!running_) return;
  if (prompter_.ask("Cancel Current Processing?", question_, Icon::Question, Buttons::YesNo) != Answer::Yes) return;
  running_ = false;
  Finish();
  Closed = true;
}

TGaugeForm2::TGaugeForm2(Prompter &prompter, QWidget *parent) : QDialog(parent), model_(prompter) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  dir_ = new QLabel(this);
  form->addRow("Dir:", dir_);
  layout->addLayout(form);
  gauge_ = new QProgressBar(this);
  gauge_->setRange(0, 100);
  layout->addWidget(gauge_);
  auto *values = new QFormLayout;
  percent_ = new QLabel(this);
  elapsed_ = new QLabel(this);
  remaining_ = new QLabel(this);
  records_ = new QLabel(this);
  values->addRow("Percent Complete:", percent_);
  values->addRow("Elapsed Time:", elapsed_);
  values->addRow("Est. Time to Complete:", remaining_);
  values->addRow("Records Processed:", records_);
  layout->addLayout(values);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton("OK", this);
  cancel_ = new QPushButton("Cancel", this);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { hide(); });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    model_.CancelClick();
    Sync();
    if (model_.Closed) hide();
  });
  setMinimumWidth(420);
  gGauge2 = this;
  Sync();
}

TGaugeForm2::~TGaugeForm2() {
  if (gGauge2 == this) gGauge2 = nullptr;
}

TGaugeForm2 *TGaugeForm2::Instance() { return gGauge2; }

void TGaugeForm2::Sync() {
  setWindowTitle(QString::fromStdString(model_.Caption));
  dir_->setText(QString::fromStdString(model_.DirText));
  gauge_->setValue(std::clamp(model_.Gauge, 0, 100));
  percent_->setText(QString::fromStdString(model_.Percent));
  elapsed_->setText(QString::fromStdString(model_.Elapsed));
  remaining_->setText(QString::fromStdString(model_.Remaining));
  records_->setText(QString::fromStdString(model_.Records));
  ok_->setVisible(model_.OkVisible);
  cancel_->setVisible(model_.CancelVisible);
}

void TGaugeForm2::Begin(const std::string &title, const std::string &dirText, double total,
                        const std::string &cancelQuestion) {
  model_.Begin(title, dirText, total, cancelQuestion);
  Sync();
  show();
  raise();
  repaint();
}

void TGaugeForm2::Update(const std::string &dirText, const std::string &countText, double count) {
  model_.Update(dirText, countText, count);
  Sync();
  repaint();
  // The caller's loop runs on the user-interface thread: let Cancel be pressed.
  QApplication::processEvents();
}

void TGaugeForm2::Finish() {
  model_.Finish();
  Sync();
}

} // namespace stelo
