// The spectrometer window "STELO Reticon Spectrometer Reading": the plot of the 600 channels, the read-outs, "&Go"/"&Stop", saving and printing; and the range dialog window.
#include "instruments/SpctrmtrWindow.h"

#include <QAction>
#include <QApplication>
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
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "foundations/DateTime.h"
#include "instruments/Spctrmtr.h"
#include "session/Options.h"
#include "ui/NightMode.h"
#include "ui/Accessibility.h"

namespace stelo {

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The plot

void DrawSpectrumPlot(QPainter &p, const Spectrometer &s, bool printing) {
  const QFontMetrics fm(p.font(), p.device());
  p.setPen(Qt::black);
  p.drawLine(kSpecAxisX, kSpecTopY, kSpecAxisX, kSpecAxisY);
  p.drawLine(kSpecAxisX, kSpecAxisY, kSpecAxisX + kSpecChannels, kSpecAxisY);
  if (s.PxPer10 <= 0 || s.Hundreds <= 0) return;
  // Wavelength ticks every 10 A, long ones every 100 A.
  for (int k = 1;; ++k) {
    const int x = kSpecAxisX + static_cast<int>(std::lround(static_cast<double>(k * s.PxPer10)));
    if (x > kSpecAxisX + kSpecChannels) break;
    const double q = static_cast<double>(k * s.PxPer10 / s.PxPer100);
    const bool major = s.PxPer10 == s.PxPer100 || q - std::floor(q) < 1e-5;
    p.drawLine(x, kSpecAxisY, x, kSpecAxisY - (major ? 10 : 5));
  }
  // Wavelength labels every b hundreds, at most 15 of them.
  int b = 1;
  while (s.Hundreds / b > 15) ++b;
  const int w00 = fm.horizontalAdvance("00");
  for (int j = 0;; j += b) {
    const Extended lambda = s.LambdaMin + 100 * j;
    if (lambda > s.LambdaMax) break;
    int x = printing ? 9 + static_cast<int>(std::lround(static_cast<double>(j * s.PxPer100)))
                     : kSpecAxisX - w00 + static_cast<int>(std::lround(static_cast<double>(j * s.PxPer100)));
    if (!printing && lambda == s.LambdaMax) x -= w00;
    p.drawText(x, 225 + fm.ascent(), Q(FixedText(0, lambda)));
  }
  p.drawText(291, 245 + fm.ascent(), "Angstroms");
  // Intensity ticks.
  for (int f = 4; kSpecAxisY - f > 19; f += 4)
    p.drawLine(kSpecAxisX, kSpecAxisY - f, kSpecAxisX + (f % 100 == 0 ? 15 : f % 20 == 0 ? 10 : 5), kSpecAxisY - f);
  const char *word = "Intensity";
  for (int n = 0; n < 9; ++n)
    p.drawText(printing ? 6 : 9, (printing ? 40 + 17 * n : 60 + 13 * n) + fm.ascent(), QString(QChar(word[n])));
  const int labelX = printing ? -4 : 3;
  p.drawText(labelX, kSpecTopY + fm.ascent() / 2, "1.0");
  p.drawText(labelX, kSpecAxisY + fm.ascent() / 2, "0.0");
  // The spectrum: points while integrating, a line once stopped.
  p.setPen(QPen(Qt::darkBlue));
  if (s.Stopped || printing) {
    QPainterPath path;
    path.moveTo(kSpecAxisX, s.Y[0]);
    for (int i = 2; i <= kSpecChannels; ++i) path.lineTo(25 + i, s.Y[i - 1]);
    p.drawPath(path);
  } else {
    for (int i = 1; i <= kSpecChannels; ++i)
      if (s.Y[i - 1] < kSpecAxisY) p.drawPoint(25 + i, s.Y[i - 1]);
  }
}

TSpecPlot::TSpecPlot(const Spectrometer &model, QWidget *parent) : QWidget(parent), model_(model) {
  setMinimumSize(640, 260);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  NightMode::Follow(this);
}

void TSpecPlot::paintEvent(QPaintEvent *) {
  QPainter p(this);
  DrawSpectrumPlot(p, model_, false);
}

// ---------------------------------------------------------------------------------------------
// The range dialog

TSpecRangeDlg::TSpecRangeDlg(OptsRec &opts, Spectrometer *spectrometer, std::function<bool()> classificationShown,
                             QWidget *parent)
    : QDialog(parent), model_(std::make_unique<SpecRangeDlg>(opts, spectrometer, std::move(classificationShown))) {
  setWindowTitle(SpecRangeDlg::Caption);
  auto *grid = new QGridLayout(this);
  auto addBar = [&](int row, const char *caption, QScrollBar *&bar, QLineEdit *&field, int lo, int hi) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    field = new QLineEdit(this);
    field->setReadOnly(true);
    field->setMaximumWidth(90);
    grid->addWidget(field, row, 1);
    bar = new QScrollBar(Qt::Horizontal, this);
    bar->setRange(lo, hi);
    bar->setMinimumWidth(260);
    grid->addWidget(bar, row + 1, 0, 1, 2);
    bar->setFocusPolicy(Qt::StrongFocus); // the arrow keys move it once Tab has reached it
    bar->setAccessibleName(Accessibility::NameFromCaption(caption));
    field->setAccessibleName(Accessibility::NameFromCaption(caption));
  };
  addBar(0, "Minimum Wavelength (Angstroms):", minBar_, minField_, 0, SpecRangeDlg::kMinBarMax);
  addBar(2, "Maximum Wavelength (Angstroms):", maxBar_, maxField_, SpecRangeDlg::kMaxBarMin, SpecRangeDlg::kMaxBarMax);
  auto *buttons = new QHBoxLayout;
  ok_ = new QPushButton("&OK", this);
  cancel_ = new QPushButton("&Cancel", this);
  default_ = new QPushButton("&Default", this);
  default_->setToolTip(SpecRangeDlg::DefaultHint);
  ok_->setDefault(true);
  for (QPushButton *b : {ok_, cancel_, default_}) buttons->addWidget(b);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(minBar_, &QScrollBar::valueChanged, this, [this](int v) {
    if (updating_) return;
    model_->MoveMin(v);
    Refresh();
  });
  connect(maxBar_, &QScrollBar::valueChanged, this, [this](int v) {
    if (updating_) return;
    model_->MoveMax(v);
    Refresh();
  });
  connect(default_, &QPushButton::clicked, this, [this] {
    model_->Default();
    Refresh();
  });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  Refresh();
}

TSpecRangeDlg::~TSpecRangeDlg() = default;

void TSpecRangeDlg::Refresh() {
  updating_ = true;
  minBar_->setValue(model_->MinPosition());
  maxBar_->setValue(model_->MaxPosition());
  minField_->setText(Q(model_->MinText()));
  maxField_->setText(Q(model_->MaxText()));
  updating_ = false;
}

void TSpecRangeDlg::accept() {
  model_->Ok();
  QDialog::accept();
}

void TSpecRangeDlg::reject() {
  model_->Cancel();
  QDialog::reject();
}

// ---------------------------------------------------------------------------------------------
// The window

TSpectrometer::TSpectrometer(Spectrometer &model, QWidget *parent) : QWidget(parent), model_(model) {
  setWindowTitle(Spectrometer::Caption);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &TSpectrometer::SpecTimerTimer);

  auto *outer = new QVBoxLayout(this);
  auto *menus = new QMenuBar(this);
  outer->setMenuBar(menus);
  QMenu *file = menus->addMenu("&File");
  QMenu *data = file->addMenu("&Data");
  saveAct_ = data->addAction("&Save Spectrum...");
  printAct_ = data->addAction("&Print Spectrum...");
  QMenu *prefs = file->addMenu("&Preferences");
  preferencesMenu_ = prefs->menuAction();
  rangeAct_ = prefs->addAction("&Spectral Range...");
  file->addSeparator();
  exitAct_ = file->addAction("E&xit Spectrometer");
  helpAct_ = menus->addAction("&Help");

  plot_ = new TSpecPlot(model_, this);
  outer->addWidget(plot_);

  auto *readouts = new QGridLayout;
  auto addReadout = [&](int r, int c, const char *caption, QLabel **captionLabel = nullptr) {
    auto *l = new QLabel(caption, this);
    readouts->addWidget(l, r, c);
    if (captionLabel) *captionLabel = l;
    auto *v = new QLabel(this);
    v->setMinimumWidth(110);
    v->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    readouts->addWidget(v, r, c + 1);
    Accessibility::Readout(v, Accessibility::NameFromCaption(caption));
    return v;
  };
  object_ = addReadout(0, 0, "Object:", &objectCaption_);
  mag_ = addReadout(1, 0, "App. Mag (V):", &magCaption_);
  seconds_ = addReadout(0, 2, "Integration Seconds:");
  count_ = addReadout(1, 2, "Photon Count:");
  average_ = addReadout(0, 4, "Photons per Channel (avg)");
  snr_ = addReadout(1, 4, "Signal to Noise Ratio:");
  auto *bottom = new QHBoxLayout;
  bottom->addLayout(readouts);
  go_ = new QPushButton("&Go", this);
  stop_ = new QPushButton("&Stop", this);
  bottom->addWidget(go_);
  bottom->addWidget(stop_);
  outer->addLayout(bottom);
  Accessibility::Readout(plot_, "Spectrum", [this] {
    return "Spectrum of " + object_->text() + ", photon count " + count_->text() + ", signal to noise " + snr_->text();
  }, QAccessible::Chart);

  connect(go_, &QPushButton::clicked, this, [this] {
    if (!model_.Controls.go) return;
    model_.Go();
    Refresh();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (!model_.Controls.stop) return;
    model_.Stop();
    Refresh();
  });
  connect(saveAct_, &QAction::triggered, this, [this] {
    model_.Save();
    Refresh();
  });
  connect(printAct_, &QAction::triggered, this, &TSpectrometer::PrintClick);
  connect(rangeAct_, &QAction::triggered, this, [this] { SpectralRangeClick(); });
  connect(exitAct_, &QAction::triggered, this, [this] {
    if (model_.Controls.exit) model_.Exit();
  });
  connect(helpAct_, &QAction::triggered, this, [this] { model_.Help(); });

  model_.OnClosed = [this] { ModelClosed(); };
  model_.OnPlot = [this] { plot_->update(); };
  model_.OnCloseRangeDialog = [this] {
    if (range_ && range_->isVisible()) range_->done(QDialog::Rejected);
  };

  // 30 pixels from the right and bottom edges of the screen.
  adjustSize();
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    move(r.right() - 30 - frameGeometry().width(), r.bottom() - 30 - frameGeometry().height());
  }
  Refresh();
}

TSpectrometer::~TSpectrometer() {
  model_.OnClosed = nullptr;
  model_.OnPlot = nullptr;
  model_.OnCloseRangeDialog = nullptr;
}

void TSpectrometer::SyncTimer() {
  if (model_.TimerOn) {
    if (!timer_->isActive()) timer_->start(model_.TimerInterval());
  } else {
    timer_->stop();
  }
}

void TSpectrometer::SpecTimerTimer() {
  model_.tick();
  Refresh();
  // A message the tick decided on is shown once the tick has returned.
  QTimer::singleShot(0, this, [this] {
    if (model_.ShowPendingMessage()) Refresh();
  });
}

void TSpectrometer::Refresh() {
  const Spectrometer &m = model_;
  go_->setEnabled(m.Controls.go);
  go_->setDefault(m.Controls.goDefault);
  stop_->setEnabled(m.Controls.stop);
  stop_->setDefault(m.Controls.stop);
  saveAct_->setEnabled(m.Controls.save);
  printAct_->setEnabled(m.Controls.print);
  preferencesMenu_->setEnabled(m.Controls.preferences);
  rangeAct_->setEnabled(m.Controls.range);
  exitAct_->setEnabled(m.Controls.exit);
  helpAct_->setEnabled(m.Controls.help);
  objectCaption_->setVisible(m.Controls.objectVisible);
  object_->setVisible(m.Controls.objectVisible);
  magCaption_->setVisible(m.Controls.magVisible);
  mag_->setVisible(m.Controls.magVisible);
  object_->setText(Q(m.NameText));
  mag_->setText(Q(m.MagText));
  seconds_->setText(Q(FixedText(1, m.Seconds())));
  count_->setText(QString::number(m.Total));
  average_->setText(QString::number(m.Average()));
  snr_->setText(Q(FixedText(1, m.SignalToNoise())));
  Accessibility::Refresh(this);
  SyncTimer();
}

void TSpectrometer::SpectralRangeClick(bool modal) {
  if (!model_.SpectralRange()) return;
  range_ = std::make_unique<TSpecRangeDlg>(model_.opts(), &model_, ClassificationShown, this);
  if (modal) {
    range_->exec();
    Refresh();
  } else {
    range_->show();
  }
}

void TSpectrometer::PrintClick() {
  if (QGuiApplication::platformName() == "offscreen") return; // no printers without a display
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  PrintTo(printer);
  QApplication::restoreOverrideCursor();
  setEnabled(true);
}

void TSpectrometer::PrintTo(QPrinter &printer) {
  QPainter p;
  if (!p.begin(&printer)) return;
  // Units of 1/100 inch, one inch from the left edge, below the header.
  const double dpi = printer.resolution();
  int y = 0;
  const QFontMetrics fm(p.font(), &printer);
  if (PrintHeader)
    for (const std::string &line : PrintHeader()) {
      y += fm.lineSpacing();
      p.drawText(static_cast<int>(dpi), y, Q(line));
    }
  p.translate(dpi, y + fm.lineSpacing());
  p.scale(dpi / 100, dpi / 100);
  QFont small = p.font();
  small.setPointSizeF(7);
  p.setFont(small);
  DrawSpectrumPlot(p, model_, true);
  const auto objectLines = model_.PrintObjectLines();
  const auto readingLines = model_.PrintReadingLines();
  for (int i = 0; i < 4; ++i) {
    if (!objectLines[i].empty()) p.drawText(16, 260 + 20 * i, Q(objectLines[i]));
    p.drawText(396, 260 + 20 * i, Q(readingLines[i]));
  }
  p.end();
}

void TSpectrometer::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  Panel::Shown(model_);
  Refresh();
}

void TSpectrometer::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (Panel::Reactivated(*this, event, model_)) Refresh();
}

void TSpectrometer::closeEvent(QCloseEvent *event) { Panel::Closing(event, model_, closingFromModel_); }

void TSpectrometer::ModelClosed() { Panel::ModelClosed(*this, timer_, closingFromModel_, OnClosed); }

} // namespace stelo
