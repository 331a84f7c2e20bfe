// The camera windows "STELO CCD Camera Control" (TCCDCam) and "STELO Infrared CCD Camera Control" (TIRCam): switches, exposure entry, read-outs, the image display and the menus.
#include "instruments/CCD_CamWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "help/InfoBox.h"
#include "instruments/CCD_Cam.h"
#include "ui/NightMode.h"
#include "ui/Accessibility.h"

namespace stelo {

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
} // namespace

TCameraImage::TCameraImage(const Camera &model, QWidget *parent) : QWidget(parent), model_(model) {
  // The widget never shrinks below 384 pixels square; its preferred size is 512 square.
  setMinimumSize(384, 384);
  NightMode::Follow(this);
}

// The picture is drawn only when the model has an image, has marked it shown and has a display
// picture. It is scaled to the whole widget, so the aspect ratio follows the widget's shape. In
// every other case the area stays black.
void TCameraImage::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (model_.Image && model_.ImageShown && !model_.Image->Display.isNull())
    p.drawImage(rect(), model_.Image->Display);
}

TCameraWindow::TCameraWindow(Camera &model, QWidget *parent) : QWidget(parent), model_(model) {
  setWindowTitle(model_.Caption());
  // Both timers get a one-second interval but are not started here. SyncTimers starts and stops
  // them from the model's ExposureTimerOn and RequestTimerOn flags.
  exposureTimer_ = new QTimer(this);
  exposureTimer_->setInterval(1000);
  connect(exposureTimer_, &QTimer::timeout, this, &TCameraWindow::ExposureTimerTimer);
  requestTimer_ = new QTimer(this);
  requestTimer_->setInterval(1000);
  connect(requestTimer_, &QTimer::timeout, this, &TCameraWindow::RequestTimerTimer);

  auto *outer = new QHBoxLayout(this);
  auto *menus = new QMenuBar(this);
  outer->setMenuBar(menus);
  QMenu *file = menus->addMenu("&File");
  saveAct_ = file->addAction("&Save Image...");
  infoAct_ = file->addAction("&Information...");
  file->addSeparator();
  exitAct_ = file->addAction(model_.Infrared() ? "E&xit IR Camera" : "E&xit CCD Camera");
  helpAct_ = menus->addAction(model_.Infrared() ? "Help" : "&Help");

  image_ = new TCameraImage(model_, this);
  outer->addWidget(image_, 1);

  auto *side = new QVBoxLayout;
  outer->addLayout(side);
  auto *buttons = new QHBoxLayout;
  start_ = new QPushButton("&Start", this);
  stop_ = new QPushButton(model_.Infrared() ? "S&top" : "&Cancel", this);
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  side->addLayout(buttons);

  auto *filterBox = new QGroupBox("Filter", this);
  auto *filterLayout = new QHBoxLayout(filterBox);
  filterGroup_ = new QButtonGroup(this);
  const auto items = model_.FilterItems();
  // Each radio button's id is its index in FilterItems. The idClicked handler passes that id
  // straight to SetFilter.
  for (size_t i = 0; i < items.size(); ++i) {
    auto *b = new QRadioButton(Q(items[i]), filterBox);
    filters_.push_back(b);
    filterGroup_->addButton(b, static_cast<int>(i));
    filterLayout->addWidget(b);
  }
  side->addWidget(filterBox);

  auto *gainBox = new QGroupBox("Gain", this);
  gainBox->setToolTip("Electrons/ADU");
  auto *gainLayout = new QHBoxLayout(gainBox);
  gainGroup_ = new QButtonGroup(this);
  const auto gains = model_.GainValues();
  // Each gain button's id is the index of its value in GainValues. The handler turns the id back
  // into the value.
  for (size_t i = 0; i < gains.size(); ++i) {
    auto *b = new QRadioButton(QString::number(gains[i]), gainBox);
    b->setToolTip("Electrons/ADU");
    gains_.push_back(b);
    gainGroup_->addButton(b, static_cast<int>(i));
    gainLayout->addWidget(b);
  }
  side->addWidget(gainBox);

  auto *expBox = new QGroupBox("Exposure", this);
  auto *expLayout = new QGridLayout(expBox);
  exposure_ = new QLineEdit(expBox);
  expLayout->addWidget(exposure_, 0, 0, 1, 2);
  minutes_ = new QRadioButton("Minutes", expBox);
  seconds_ = new QRadioButton("Seconds", expBox);
  expLayout->addWidget(minutes_, 1, 0);
  expLayout->addWidget(seconds_, 1, 1);
  side->addWidget(expBox);

  auto *timerBox = new QGroupBox("Exposure Timer", this);
  auto *timerLayout = new QHBoxLayout(timerBox);
  timerMin_ = new QLabel(timerBox);
  timerSec_ = new QLabel(timerBox);
  timerLayout->addWidget(new QLabel("Min", timerBox));
  timerLayout->addWidget(timerMin_);
  timerLayout->addWidget(new QLabel("Sec", timerBox));
  timerLayout->addWidget(timerSec_);
  side->addWidget(timerBox);

  auto *sizeBox = new QGroupBox("Field Size (Arc Min)", this);
  auto *sizeLayout = new QGridLayout(sizeBox);
  width_ = new QLabel(sizeBox);
  height_ = new QLabel(sizeBox);
  sizeLayout->addWidget(new QLabel("Width", sizeBox), 0, 0);
  sizeLayout->addWidget(width_, 0, 1);
  sizeLayout->addWidget(new QLabel("Height", sizeBox), 1, 0);
  sizeLayout->addWidget(height_, 1, 1);
  side->addWidget(sizeBox);

  auto *statusBox = new QGroupBox("Camera Status", this);
  auto *statusLayout = new QVBoxLayout(statusBox);
  status_ = new QLabel(statusBox);
  statusLayout->addWidget(status_);
  side->addWidget(statusBox);
  // The information window's text (catalogue download, cancelling).
  info_ = new QLabel(this);
  info_->setWordWrap(true);
  info_->hide();
  side->addWidget(info_);
  side->addStretch(1);
  exposure_->setAccessibleName("Exposure");
  Accessibility::Readout(timerMin_, "Exposure timer minutes");
  Accessibility::Readout(timerSec_, "Exposure timer seconds");
  Accessibility::Readout(width_, "Field width (arc min)");
  Accessibility::Readout(height_, "Field height (arc min)");
  Accessibility::Readout(status_, "Camera status");
  Accessibility::Readout(image_, "Camera image", [this] {
    return status_->text() + ", field " + width_->text() + " by " + height_->text() + " arc minutes";
  }, QAccessible::Graphic);

  // The program's information window shows the notice on top of everything; a camera run without the main
  // window (a test rig) shows it in its own label.
  model_.ShowInfo = [this](const std::string &title, const std::string &text) {
    // When the program's information form exists it shows the notice, and the local label stays
    // hidden.
    if (TInfoForm *notice = TInfoForm::Instance()) {
      notice->ShowNotice(title, text);
      return;
    }
    QString t = Q(text);
    // CR-LF pairs become single newlines before escaping. The newlines become <br> only after
    // escaping, so the inserted tags survive, for example "a\r\nb" becomes "a<br>b".
    t.replace("\r\n", "\n");
    info_->setText("<b>" + Q(title).toHtmlEscaped() + "</b><br>" + t.toHtmlEscaped().replace("\n", "<br>"));
    info_->show();
  };
  model_.HideInfo = [this] {
    if (TInfoForm *notice = TInfoForm::Instance()) notice->hide();
    info_->hide();
  };
  // The call is queued with this window as its context, so it runs later on the window's event
  // loop. It does not run inside the caller.
  model_.Post = [this](std::function<void()> call) {
    QMetaObject::invokeMethod(this, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
  };
  model_.OnChanged = [this] { Refresh(); };
  model_.OnClosed = [this] { ModelClosed(); };

  // The entry's text is copied into the model before Start, so Start reads what the field shows.
  connect(start_, &QPushButton::clicked, this, [this] {
    model_.ExposureText = exposure_->text().toStdString();
    model_.Start();
  });
  connect(stop_, &QPushButton::clicked, this, [this] { model_.Cancel(); });
  // syncing_ is set while Refresh checks buttons. It stops those programmatic changes from being
  // sent back to the model; the minutes button's toggled signal, for one, fires on setChecked.
  connect(filterGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    if (!syncing_) model_.SetFilter(id);
  });
  connect(gainGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    // The clicked id indexes GainValues to get the gain itself. at() throws if the id has no
    // matching value.
    if (!syncing_) model_.SetGain(model_.GainValues().at(static_cast<size_t>(id)));
  });
  connect(minutes_, &QRadioButton::toggled, this, [this](bool on) {
    if (!syncing_) model_.SetMinutes(on);
  });
  connect(exposure_, &QLineEdit::textEdited, this, [this](const QString &t) { model_.ExposureText = t.toStdString(); });
  connect(saveAct_, &QAction::triggered, this, [this] { model_.Save(); });
  connect(infoAct_, &QAction::triggered, this, [this] {
    if (ShowInformation) ShowInformation(model_.InformationCaption(), model_.Information());
  });
  connect(exitAct_, &QAction::triggered, this, [this] { model_.Exit(); });
  connect(helpAct_, &QAction::triggered, this, [this] { model_.Help(); });
  Refresh();
}

// The hooks capture this window. Clearing them keeps the model from calling into a destroyed
// widget.
TCameraWindow::~TCameraWindow() {
  model_.OnChanged = nullptr;
  model_.OnClosed = nullptr;
  model_.ShowInfo = nullptr;
  model_.HideInfo = nullptr;
  model_.Post = nullptr;
}

void TCameraWindow::Refresh() {
  // Everything from here to the reset below only mirrors the model into the widgets.
  syncing_ = true;
  start_->setEnabled(model_.Controls.start);
  stop_->setEnabled(model_.Controls.stop);
  saveAct_->setEnabled(model_.Controls.save);
  helpAct_->setEnabled(model_.Controls.help);
  // A filter index outside the buttons' range leaves the current check unchanged. Likewise, a gain
  // missing from GainValues checks no gain button.
  if (model_.Filter >= 0 && model_.Filter < static_cast<int>(filters_.size())) filters_[model_.Filter]->setChecked(true);
  const auto gains = model_.GainValues();
  for (size_t i = 0; i < gains.size(); ++i)
    if (gains[i] == model_.Gain) gains_[i]->setChecked(true);
  minutes_->setChecked(model_.Minutes);
  seconds_->setChecked(!model_.Minutes);
  // setText runs only on a real difference, because it would move the cursor of an entry the user
  // is typing in.
  if (exposure_->text().toStdString() != model_.ExposureText) exposure_->setText(Q(model_.ExposureText));
  timerMin_->setText(Q(model_.TimerMinutesText));
  timerSec_->setText(Q(model_.TimerSecondsText));
  width_->setText(Q(model_.WidthText));
  height_->setText(Q(model_.HeightText));
  status_->setText(Q(model_.StatusText));
  Accessibility::Refresh(this);
  syncing_ = false;
  // The timers are synced after syncing_ is cleared. The image is then scheduled for a repaint.
  SyncTimers();
  image_->update();
}

// A timer is started or stopped only when its state differs from the model's flag. Calling start
// on a running QTimer restarts it and would shift its one-second phase.
void TCameraWindow::SyncTimers() {
  if (model_.ExposureTimerOn && !exposureTimer_->isActive()) exposureTimer_->start();
  if (!model_.ExposureTimerOn && exposureTimer_->isActive()) exposureTimer_->stop();
  if (model_.RequestTimerOn && !requestTimer_->isActive()) requestTimer_->start();
  if (!model_.RequestTimerOn && requestTimer_->isActive()) requestTimer_->stop();
}

void TCameraWindow::ExposureTimerTimer() {
  // The tick runs first. AfterTick is deferred with a zero-delay single shot, so it runs from the
  // event loop after this slot has returned.
  model_.tick();
  // Messages and the image are made once the tick has returned.
  QTimer::singleShot(0, this, [this] { model_.AfterTick(); });
}

void TCameraWindow::RequestTimerTimer() {
  model_.RequestTick();
  QTimer::singleShot(0, this, [this] { model_.AfterTick(); });
}

void TCameraWindow::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The window is placed only while the model is not yet marked visible. After that, the position
  // the user chose is kept.
  if (!model_.Visible) {
    // 30 pixels from the right and bottom edges of the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
      const QRect r = screen->availableGeometry();
      // The frame size may not be valid yet during the first show, so the size hint stands in for
      // it. For example, with an available area 1920 by 1040 at the origin and a size of 800 by
      // 600, the window moves to (1089, 409).
      const QSize s = frameGeometry().size().isValid() ? frameGeometry().size() : sizeHint();
      move(r.right() - 30 - s.width(), r.bottom() - 30 - s.height());
    }
  }
  Panel::Shown(model_);
  Refresh();
}

void TCameraWindow::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (Panel::Reactivated(*this, event, model_)) Refresh();
}

void TCameraWindow::closeEvent(QCloseEvent *event) { Panel::Closing(event, model_, closingFromModel_); }

void TCameraWindow::ModelClosed() {
  // The exposure timer is stopped here. The request timer is handed to the shared panel code
  // together with the closing flag.
  exposureTimer_->stop();
  Panel::ModelClosed(*this, requestTimer_, closingFromModel_, OnClosed);
}

} // namespace stelo
