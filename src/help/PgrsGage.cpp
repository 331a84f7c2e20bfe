// The plain progress window TGaugeForm1: a file text and a percentage gauge for one long step.
#include "help/PgrsGage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

namespace stelo {

TGaugeForm1::TGaugeForm1(QWidget *parent) : QDialog(parent) {
  auto *v = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  row->addWidget(new QLabel("File:"));
  file_ = new QLabel;
  file_->setMinimumWidth(320);
  row->addWidget(file_, 1);
  v->addLayout(row);
  gauge_ = new QProgressBar;
  gauge_->setRange(0, 100);
  v->addWidget(gauge_);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TGaugeForm1::Begin(const std::string &title, const std::string &fileText, double total) {
  setWindowTitle(QString::fromStdString(title));
  file_->setText(QString::fromStdString(fileText));
  total_ = total;
  gauge_->setValue(0);
  show();
  repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TGaugeForm1::Update(double count) {
  gauge_->setValue(total_ > 0 ? static_cast<int>(std::lround(count * 100 / total_)) : 0);
  repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TGaugeForm1::Percent() const { return gauge_->value(); }

} // namespace stelo
