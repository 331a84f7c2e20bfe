// The information window TInfoForm.
#include "help/InfoBox.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace stelo {

namespace {
TInfoForm *gInfo = nullptr;
}

TInfoForm::TInfoForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  auto *layout = new QVBoxLayout(this);
  auto *panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto *inner = new QVBoxLayout(panel);
  label_ = new QLabel(panel);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  inner->addWidget(label_);
  layout->addWidget(panel);
  resize(340, 120);
  gInfo = this;
}

TInfoForm::~TInfoForm() {
  if (gInfo == this) gInfo = nullptr;
}

TInfoForm *TInfoForm::Instance() { return gInfo; }

void TInfoForm::ShowNotice(const std::string &caption, const std::string &text) {
  setWindowTitle(QString::fromStdString(caption));
  label_->setText(QString::fromStdString(text));
  if (QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace stelo
