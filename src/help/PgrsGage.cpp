// The plain progress window TGaugeForm1.
#include "help/PgrsGage.h"

#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace stelo {

namespace {
TGaugeForm1 *gGauge1 = nullptr;
}

int GaugePercent(double count, double total) {
  if (!(total > 0)) return 0;
  return std::clamp(static_cast<int>(std::lround(count * 100 / total)), 0, 100);
}

TGaugeForm1::TGaugeForm1(QWidget *parent) : QDialog(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  file_ = new QLabel(this);
  form->addRow("File:", file_);
  layout->addLayout(form);
  gauge_ = new QProgressBar(this);
  gauge_->setRange(0, 100);
  layout->addWidget(gauge_);
  setMinimumWidth(360);
  if (!gGauge1) gGauge1 = this;
}

TGaugeForm1::~TGaugeForm1() {
  if (gGauge1 == this) gGauge1 = nullptr;
}

TGaugeForm1 *TGaugeForm1::Instance() { return gGauge1; }

int TGaugeForm1::Percent() const { return gauge_->value(); }

void TGaugeForm1::Begin(const std::string &title, const std::string &fileText, double total) {
  setWindowTitle(QString::fromStdString(title));
  file_->setText(QString::fromStdString(fileText));
  gauge_->setValue(0);
  total_ = total;
  show();
  raise();
  repaint();
}

void TGaugeForm1::Update(double count) {
  gauge_->setValue(GaugePercent(count, total_));
  repaint();
}

} // namespace stelo
