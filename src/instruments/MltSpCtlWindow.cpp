// The multi-channel spectrometer's control window: a thin view of MultiSpecControl that owns the exposure timer and the list window.
#include "instruments/MltSpCtlWindow.h"
#include "ui/Accessibility.h"
#include "session/Options.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "instruments/MltSpDspWindow.h"

namespace stelo {

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }

QLabel *Readout(QWidget *parent) {
  auto *l = new QLabel(parent);
  QFont f("Courier New");
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(20);
  f.setBold(true);
  l->setFont(f);
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::green);
  l->setPalette(pal);
  l->setMinimumWidth(90);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}
} // namespace

TMultSpCntrl::TMultSpCntrl(MultiSpecControl &model, Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window), model_(model), prompter_(prompter) {
  setWindowTitle(MultiSpecControl::Caption);
  auto *v = new QVBoxLayout(this);
  auto *bar = new QMenuBar(this);
  v->setMenuBar(bar);
  objectsMenu_ = bar->addMenu("&Objects");
  select_ = objectsMenu_->addAction("Select &Objects...", this, [this] { model_.SelectObjects(); });
  clear_ = objectsMenu_->addAction("&Clear Objects...", this, [this] { model_.ClearObjects(); });
  objectsMenu_->addAction("&Print Selection Field...", this, [this] {
    if (PrintSelectionField) PrintSelectionField();
  });
  objectsMenu_->addSeparator();
  objectsMenu_->addAction("C&lose Multi-Spec", this, &QWidget::close);
  viewSave_ = bar->addAction("&View/Save Spectra...", this, [this] { model_.ViewSaveSpectra(); });
  help_ = bar->addAction("&Help", this, [this] {
    if (model_.OnHelp) model_.OnHelp();
  });

  auto *grid = new QGridLayout;
  light_ = new QLabel("Select:", this);
  grid->addWidget(light_, 0, 0);
  grid->addWidget(new QLabel("Exposure Minutes", this), 1, 0);
  exposure_ = new QLineEdit(this);
  exposure_->setMaximumWidth(80);
  grid->addWidget(exposure_, 1, 1);
  grid->addWidget(new QLabel("Exposure Timer", this), 2, 0);
  timerText_ = Readout(this);
  grid->addWidget(timerText_, 2, 1);
  grid->addWidget(new QLabel("S/N Ratio (Estimate)\n(for faintest object)", this), 3, 0);
  snText_ = Readout(this);
  grid->addWidget(snText_, 3, 1);
  grid->addWidget(new QLabel("Objects", this), 4, 0);
  objectsText_ = Readout(this);
  grid->addWidget(objectsText_, 4, 1);
  v->addLayout(grid);
  exposure_->setAccessibleName("Exposure minutes");
  Accessibility::Readout(timerText_, "Exposure timer");
  Accessibility::Readout(snText_, "Signal to noise ratio estimate for the faintest object");
  Accessibility::Readout(objectsText_, "Objects selected");
  auto *buttons = new QHBoxLayout;
  init_ = new QPushButton("&Init", this);
  go_ = new QPushButton("&Go", this);
  stop_ = new QPushButton("&Stop", this);
  buttons->addWidget(init_);
  buttons->addWidget(go_);
  buttons->addWidget(stop_);
  v->addLayout(buttons);

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] {
    model_.tick();
    if (!model_.TimerOn) timer_->stop();
    // The spectra are made, and any message shown, once the tick has returned.
    QTimer::singleShot(0, this, [this] { model_.AfterTick(); });
  });
  connect(init_, &QPushButton::clicked, this, [this] { model_.Init(exposure_->text().toStdString()); });
  connect(go_, &QPushButton::clicked, this, [this] { model_.Go(); });
  connect(stop_, &QPushButton::clicked, this, [this] {
    timer_->stop();
    model_.Stop();
  });
  model_.OnChanged = [this] { SyncFromModel(); };
  model_.OnShowList = [this] { ShowList(); };
  model_.OnClosed = [this] {
    timer_->stop();
    if (isVisible()) {
      closingFromModel_ = true;
      hide();
      closingFromModel_ = false;
    }
  };
  SyncFromModel();
}

TMultSpCntrl::~TMultSpCntrl() {
  model_.OnChanged = nullptr;
  model_.OnShowList = nullptr;
  model_.OnClosed = nullptr;
}

void TMultSpCntrl::ShowList() {
  if (!listWindow_) {
    listWindow_ = std::make_unique<TMSpecListForm1>(model_.List, prompter_);
    listWindow_->HelpList = [this] { return model_.opts().MltSpHlp; };
    listWindow_->OnClosed = [this] {
      model_.Controls.viewSave = true;
      SyncFromModel();
    };
  }
  listWindow_->SyncFromModel();
  listWindow_->show();
  listWindow_->raise();
}

void TMultSpCntrl::SyncFromModel() {
  const MultiSpecControls &c = model_.Controls;
  select_->setEnabled(c.selectObjects);
  clear_->setEnabled(c.clearObjects);
  viewSave_->setEnabled(c.viewSave);
  objectsMenu_->setEnabled(c.objectsMenu);
  init_->setEnabled(c.init);
  go_->setEnabled(c.go);
  stop_->setEnabled(c.stop);
  help_->setEnabled(c.help);
  if (!exposure_->hasFocus()) exposure_->setText(Q(model_.ExposureText));
  timerText_->setText(Q(model_.TimerText));
  snText_->setText(Q(model_.SNText));
  objectsText_->setText(Q(std::to_string(model_.SelectionList.size())));
  QPalette pal = timerText_->palette();
  pal.setColor(QPalette::WindowText, model_.TimerRed ? Qt::red : Qt::green);
  timerText_->setPalette(pal);
  light_->setStyleSheet(model_.Selecting ? "QLabel { color: black; background: lime; }" : "");
  Accessibility::Refresh(this);
  if (model_.TimerOn && !timer_->isActive()) timer_->start(model_.TimerInterval());
  if (!model_.TimerOn && timer_->isActive()) timer_->stop();
}

void TMultSpCntrl::showEvent(QShowEvent *e) {
  if (!model_.Visible) {
    model_.Show();
    model_.Activate();
  }
  QWidget::showEvent(e);
}

void TMultSpCntrl::changeEvent(QEvent *e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && model_.Visible && !model_.TimerOn) model_.Activate();
  QWidget::changeEvent(e);
}

void TMultSpCntrl::closeEvent(QCloseEvent *e) {
  if (closingFromModel_ || !model_.Visible) {
    e->accept();
    return;
  }
  if (!model_.CloseQuery()) {
    e->ignore();
    return;
  }
  closingFromModel_ = true;
  model_.Close();
  closingFromModel_ = false;
  e->accept();
}

} // namespace stelo
