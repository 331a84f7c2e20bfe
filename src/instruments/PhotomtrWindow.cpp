// The photometer panel window "STELO Photometer Control" and the aperture dialog.
#include "instruments/PhotomtrWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "instruments/Photomtr.h"
#include "session/Options.h"
#include "ui/Accessibility.h"
#include "ui/Bitmaps.h"
#include "ui/NightMode.h"

namespace stelo {

namespace {

constexpr int kDrawnDigitW = 18, kDrawnDigitH = 30;
// Segments a..g of the drawn digits.
constexpr unsigned char kSegs[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

QString Q(const std::string &s) { return QString::fromStdString(s); }

QFont Mono() {
  QFont f("Monospace");
  f.setStyleHint(QFont::TypeWriter);
  return f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Counter

TPhotCounter::TPhotCounter(const std::string &pgmDir, int digits, QWidget *parent)
    : QWidget(parent), text_(digits, ' '), digits_(digits) {
  static const char *const names[12] = {"Digit_0.bmp", "Digit_1.bmp", "Digit_2.bmp", "Digit_3.bmp",
                                        "Digit_4.bmp", "Digit_5.bmp", "Digit_6.bmp", "Digit_7.bmp",
                                        "Digit_8.bmp", "Digit_9.bmp", "blank.bmp",   "period.bmp"};
  haveBmps_ = true;
  for (int i = 0; i < 12; ++i) {
    bmps_[i] = LoadBitmapFile(pgmDir + names[i]);
    if (bmps_[i].isNull()) haveBmps_ = false;
  }
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(sizeHint());
  NightMode::Follow(this);
}

int TPhotCounter::cellW() const { return haveBmps_ ? bmps_[0].width() : kDrawnDigitW; }
int TPhotCounter::cellH() const { return haveBmps_ ? bmps_[0].height() : kDrawnDigitH; }

QSize TPhotCounter::sizeHint() const { return {digits_ * cellW() + 8, cellH() + 8}; }

QRect TPhotCounter::cellRect(int i) const { return {4 + i * cellW(), 4, cellW(), cellH()}; }

void TPhotCounter::setText(const std::string &text) {
  std::string t = text.substr(0, digits_);
  if (static_cast<int>(t.size()) < digits_) t.insert(0, digits_ - t.size(), ' ');
  lastRedrawn_ = 0;
  for (int i = 0; i < digits_; ++i)
    if (t[i] != text_[i]) {
      ++lastRedrawn_;
      update(cellRect(i));
    }
  text_ = t;
}

void TPhotCounter::paintEvent(QPaintEvent *event) {
  QPainter p(this);
  p.setClipRegion(event->region());
  p.fillRect(rect(), Qt::black);
  for (int i = 0; i < digits_; ++i) {
    const QRect r = cellRect(i);
    if (!event->region().intersects(r)) continue;
    const char c = text_[i];
    const int idx = c >= '0' && c <= '9' ? c - '0' : c == '.' ? 11 : 10;
    if (haveBmps_) {
      if (idx == 11) p.drawImage(r.topLeft() + QPoint((r.width() - bmps_[11].width()) / 2, 0), bmps_[11]);
      else p.drawImage(r.topLeft(), bmps_[idx]);
      continue;
    }
    if (idx == 11) p.fillRect(r.x() + r.width() / 2 - 2, r.bottom() - 5, 4, 4, QColor(255, 40, 40));
    if (idx >= 10) continue;
    const QColor on(255, 40, 40), off(50, 0, 0);
    const unsigned s = kSegs[idx];
    const int x = r.x() + 2, y = r.y() + 1, w = r.width() - 5, h = (r.height() - 3) / 2, t = 3;
    const QRect segs[7] = {{x + t, y, w - 2 * t, t},         {x + w - t, y + t, t, h - t},
                           {x + w - t, y + h + t, t, h - t}, {x + t, y + 2 * h, w - 2 * t, t},
                           {x, y + h + t, t, h - t},         {x, y + t, t, h - t},
                           {x + t, y + h, w - 2 * t, t}};
    for (int k = 0; k < 7; ++k) p.fillRect(segs[k], (s >> k) & 1 ? on : off);
  }
}

// ---------------------------------------------------------------------------------------------
// Aperture dialog

TPhotApertureDlg::TPhotApertureDlg(PhotometerScope &scope, const std::string &pgmDir, QWidget *parent)
    : QDialog(parent), model_(std::make_unique<PhotApertureDlg>(scope)) {
  setWindowTitle(PhotApertureDlg::Caption);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Aperture diameter (arc minutes):", this));
  readout_ = new TPhotCounter(pgmDir, 6, this);
  layout->addWidget(readout_, 0, Qt::AlignHCenter);
  bar_ = new QScrollBar(Qt::Horizontal, this);
  bar_->setRange(kApertureMin, kApertureMax);
  bar_->setPageStep(10);
  bar_->setSingleStep(1);
  bar_->setValue(model_->Position());
  bar_->setMinimumWidth(260);
  layout->addWidget(bar_);
  auto *buttons = new QHBoxLayout;
  default_ = new QPushButton("&Default", this);
  ok_ = new QPushButton("&OK", this);
  cancel_ = new QPushButton("&Cancel", this);
  ok_->setDefault(true);
  buttons->addWidget(default_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(bar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollBarChange(v); });
  connect(default_, &QPushButton::clicked, this, [this] { bar_->setValue(kApertureDefault); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  readout_->setText(model_->Readout());
  // The scroll bar takes the arrow keys once Tab has brought the focus to it.
  bar_->setFocusPolicy(Qt::StrongFocus);
  bar_->setAccessibleName("Aperture diameter");
  Accessibility::Readout(readout_, "Aperture diameter (arc minutes)",
                         [this] { return QString::fromStdString(readout_->text()).trimmed(); });
  Accessibility::Refresh(this);
}

TPhotApertureDlg::~TPhotApertureDlg() = default;

std::string TPhotApertureDlg::readout() const { return readout_->text(); }

void TPhotApertureDlg::ScrollBarChange(int pos) {
  model_->Move(pos);
  readout_->setText(model_->Readout());
  Accessibility::Refresh(this);
}

void TPhotApertureDlg::reject() {
  model_->Cancel();
  QDialog::reject();
}

// ---------------------------------------------------------------------------------------------
// Panel

TPhotometer::TPhotometer(Photometer &model, QWidget *parent) : QWidget(parent, Qt::Window), model_(model) {
  setWindowTitle(Photometer::Caption);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { PhoTimerTimer(); });

  auto *outer = new QVBoxLayout(this);
  auto *bar = new QMenuBar(this);
  QMenu *file = bar->addMenu("&File");
  QMenu *data = file->addMenu("&Data");
  recordAction_ = data->addAction("&Record/Review");
  file->addSeparator();
  exitAction_ = file->addAction("E&xit Photometer");
  outer->setMenuBar(bar);

  counter_ = new TPhotCounter(model_.opts().PgmDir, kCounterDigits, this);
  outer->addWidget(counter_, 0, Qt::AlignHCenter);
  Accessibility::Readout(counter_, "Counts", [this] { return QString::fromStdString(counter_->text()).trimmed(); });

  auto *grid = new QGridLayout;
  int row = 0;
  auto addSelector = [&](const char *label, QComboBox *&box, const QStringList &items) {
    auto *l = new QLabel(label, this);
    box = new QComboBox(this);
    box->addItems(items);
    l->setBuddy(box);
    grid->addWidget(l, row, 0);
    grid->addWidget(box, row, 1);
    ++row;
    return l;
  };
  addSelector("&Filter:", filter_, {"U", "B", "V", "R", "I"});
  addSelector("&Seconds:", seconds_, {"0.1", "1.0", "10.0", "100.0"});
  addSelector("&Integrations:", integrations_, {"1", "2", "3", "4", "5"});
  readingLabel_ = addSelector("Rea&ding:", reading_, {"Object", "Sky"});

  auto *readouts = new QGridLayout;
  auto addReadout = [&](int r, int c, const char *label) {
    readouts->addWidget(new QLabel(label, this), r, c);
    auto *v = new QLabel(this);
    v->setFont(Mono());
    v->setMinimumWidth(110);
    v->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    readouts->addWidget(v, r, c + 1);
    Accessibility::Readout(v, Accessibility::NameFromCaption(label));
    return v;
  };
  identity_ = addReadout(0, 0, "Object:");
  elapsed_ = addReadout(1, 0, "Elapsed (s):");
  completed_ = addReadout(2, 0, "Completed:");
  mean_ = addReadout(3, 0, "Mean Counts/s:");
  snr_ = addReadout(4, 0, "S/N:");
  sky_ = addReadout(5, 0, "Sky Counts/s:");
  mag_ = addReadout(6, 0, "Magnitude:");
  date_ = addReadout(7, 0, "Date (UT):");
  jd_ = addReadout(8, 0, "JD:");
  raw_ = new QPlainTextEdit(this);
  raw_->setReadOnly(true);
  raw_->setAccessibleName("Raw counts");
  raw_->setFont(Mono());
  raw_->setFixedWidth(130);
  raw_->setMaximumHeight(110);

  auto *middle = new QHBoxLayout;
  auto *selBox = new QGroupBox("Settings", this);
  selBox->setLayout(grid);
  middle->addWidget(selBox);
  auto *outBox = new QGroupBox("Readings", this);
  outBox->setLayout(readouts);
  middle->addWidget(outBox);
  auto *rawBox = new QGroupBox("Raw Counts", this);
  auto *rawLayout = new QVBoxLayout(rawBox);
  rawLayout->addWidget(raw_);
  rawLayout->addStretch();
  middle->addWidget(rawBox);
  outer->addLayout(middle);

  auto *buttons = new QHBoxLayout;
  start_ = new QPushButton("&Start", this);
  stop_ = new QPushButton("S&top", this);
  record_ = new QPushButton("&Record/Review", this);
  aperture_ = new QPushButton("&Aperture", this);
  help_ = new QPushButton("&Help", this);
  exit_ = new QPushButton("E&xit Photometer", this);
  start_->setDefault(true);
  for (QPushButton *b : {start_, stop_, record_, aperture_, help_, exit_}) buttons->addWidget(b);
  outer->addLayout(buttons);

  connect(start_, &QPushButton::clicked, this, [this] {
    model_.Start();
    Refresh();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    model_.Stop();
    Refresh();
  });
  auto record = [this] {
    if (!model_.Controls.record) return;
    model_.RecordReview();
    Refresh();
  };
  connect(record_, &QPushButton::clicked, this, record);
  connect(recordAction_, &QAction::triggered, this, record);
  auto exit = [this] {
    if (!model_.Controls.exit) return;
    if (model_.Exit()) Refresh();
  };
  connect(exit_, &QPushButton::clicked, this, exit);
  connect(exitAction_, &QAction::triggered, this, exit);
  connect(aperture_, &QPushButton::clicked, this, [this] { ApertureClick(); });
  connect(help_, &QPushButton::clicked, this, [this] { model_.Help(); });
  connect(filter_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (updating_ || i < 0) return;
    model_.FilterChanged(i);
    Refresh();
  });
  connect(seconds_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (updating_ || i < 0) return;
    model_.SecondsChanged(i);
    Refresh();
  });
  connect(integrations_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (updating_ || i < 0) return;
    model_.IntegrationsChanged(i + 1);
    Refresh();
  });
  connect(reading_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (updating_ || i < 0) return;
    model_.ReadingChanged(i);
    Refresh();
  });

  model_.OnClosed = [this] { ModelClosed(); };
  Refresh();
}

TPhotometer::~TPhotometer() {
  model_.OnClosed = nullptr;
  model_.OnChanged = nullptr;
}

void TPhotometer::SyncTimer() {
  if (model_.TimerOn) {
    if (!timer_->isActive()) timer_->start(model_.TimerInterval());
  } else {
    timer_->stop();
  }
}

void TPhotometer::PhoTimerTimer() {
  model_.tick();
  Refresh();
  if (model_.OverflowPending)
    QTimer::singleShot(0, this, [this] {
      model_.ShowPendingMessages();
      Refresh();
    });
}

void TPhotometer::Refresh() {
  updating_ = true;
  const Photometer &m = model_;
  // Filter labels by the filters offered.
  const std::vector<std::string> items = m.FilterItems();
  if (filter_->count() != static_cast<int>(items.size())) {
    filter_->clear();
    for (const std::string &s : items) filter_->addItem(Q(s));
  }
  filter_->setCurrentIndex(m.Filter);
  seconds_->setCurrentIndex(m.SecondsIndex);
  integrations_->setCurrentIndex(m.N - 1);
  reading_->setCurrentIndex(m.ReadingPos);
  reading_->setVisible(m.Controls.readingVisible);
  readingLabel_->setVisible(m.Controls.readingVisible);
  for (QWidget *w : std::initializer_list<QWidget *>{filter_, seconds_, integrations_, reading_})
    w->setEnabled(m.Controls.selectors);
  start_->setEnabled(m.Controls.start);
  stop_->setEnabled(m.Controls.stop);
  record_->setEnabled(m.Controls.record);
  recordAction_->setEnabled(m.Controls.record);
  exit_->setEnabled(m.Controls.exit);
  exitAction_->setEnabled(m.Controls.exit);
  aperture_->setEnabled(!m.TimerOn);
  // Offered only once the help windows are there to answer it.
  help_->setVisible(static_cast<bool>(m.OnHelp));
  help_->setEnabled(m.Controls.help && m.OnHelp);

  counter_->setText(m.CounterText);
  identity_->setText(Q(m.IdentityText));
  elapsed_->setText(Q(m.ElapsedText));
  completed_->setText(Q(m.CompletedText));
  mean_->setText(Q(m.MeanText));
  snr_->setText(Q(m.SnrText));
  sky_->setText(Q(m.SkyText));
  mag_->setText(Q(m.MagText));
  date_->setText(Q(m.DateText));
  jd_->setText(Q(m.JDText));
  // Lines already shown are kept; new ones are appended.
  const int shown = raw_->document()->isEmpty() ? 0 : raw_->document()->blockCount();
  if (shown > static_cast<int>(m.RawLines.size())) raw_->clear();
  for (size_t i = raw_->document()->isEmpty() ? 0 : raw_->document()->blockCount(); i < m.RawLines.size(); ++i)
    raw_->appendPlainText(Q(m.RawLines[i]));
  Accessibility::Refresh(this);
  updating_ = false;
  SyncTimer();
}

void TPhotometer::ApertureClick() {
  TPhotApertureDlg dlg(model_.scope(), model_.opts().PgmDir, this);
  dlg.exec();
  Refresh();
}

void TPhotometer::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  Panel::Shown(model_);
  Refresh();
}

void TPhotometer::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (Panel::Reactivated(*this, event, model_)) Refresh();
}

void TPhotometer::closeEvent(QCloseEvent *event) { Panel::Closing(event, model_, closingFromModel_); }

void TPhotometer::ModelClosed() { Panel::ModelClosed(*this, timer_, closingFromModel_, OnClosed); }

} // namespace stelo
