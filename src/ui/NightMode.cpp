// Night mode: every window red on black, so that an observer's eyes stay adapted to the dark at the telescope.
#include "ui/NightMode.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygon>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace stelo {

namespace {
constexpr const char *kSettingKey = "Display/NightMode";
// Dynamic properties of a widget whose cursor night mode changed: the cursor it shows now, and the one
// to put back ("steloDayCursor" absent: the widget had no cursor of its own).
constexpr const char *kNightCursor = "steloNightCursor";
constexpr const char *kDayCursor = "steloDayCursor";
// The same for a palette of the widget's own; and the mark of a view that follows night mode by itself.
constexpr const char *kNightPalette = "steloNightPalette";
constexpr const char *kDayPalette = "steloDayPalette";
constexpr const char *kFollows = "steloFollowsNight";
} // namespace

int Luminance(uint32_t argb) {
  const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return static_cast<int>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

uint32_t NightColour(uint32_t argb, NightTone tone) {
  const int y = Luminance(argb);
  const uint32_t red = static_cast<uint32_t>(tone == NightTone::Sky ? y : 255 - y);
  return (argb & 0xFF000000u) | (red << 16);
}

NightTone ToneOfPicture(const QImage &image) {
  if (image.isNull()) return NightTone::Sky;
  const QImage img = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                         ? image
                         : image.convertToFormat(QImage::Format_ARGB32);
  // Every third pixel of every third row is plenty to tell a sky from a sheet of paper.
  uint64_t sum = 0, count = 0;
  for (int y = 0; y < img.height(); y += 3) {
    const auto *line = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
    for (int x = 0; x < img.width(); x += 3) {
      if ((line[x] >> 24) == 0) continue; // transparent: the window's ground shows there
      sum += static_cast<uint64_t>(Luminance(line[x]));
      ++count;
    }
  }
  return count > 0 && sum > 128 * count ? NightTone::Paper : NightTone::Sky;
}

void TintPicture(QImage &image, NightTone tone) {
  if (image.isNull()) return;
  const qreal dpr = image.devicePixelRatio();
  if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
    image = image.convertToFormat(QImage::Format_ARGB32);
  // Premultiplied pixels are not in use here: a straight colour keeps its alpha and its red is the tint.
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<uint32_t *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = NightColour(line[x], tone);
  }
  image.setDevicePixelRatio(dpr);
}

void TintPicture(QImage &image) { TintPicture(image, ToneOfPicture(image)); }

bool NightModeSetting::Read() const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file_, ec)) return false;
  QSettings s(QString::fromStdString(file_), QSettings::IniFormat);
  return s.status() == QSettings::NoError && s.value(kSettingKey, false).toBool();
}

bool NightModeSetting::Write(bool on) const {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(file_).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      QSettings s(QString::fromStdString(file_), QSettings::IniFormat);
      s.setValue(kSettingKey, on);
      s.sync();
      if (s.status() == QSettings::NoError) return true;
      if (s.status() != QSettings::FormatError) return false;
    }
    // A damaged file is made anew: it held nothing but the user's display preferences.
    std::filesystem::remove(file_, ec);
  }
  return false;
}

namespace {

// Shows a view's picture tinted while night mode is on; draws it untouched (and costs nothing) while off.
class NightEffect : public QGraphicsEffect {
public:
  using QGraphicsEffect::QGraphicsEffect;

protected:
  void draw(QPainter *painter) override {
    // In device pixels, so that nothing is scaled on a high-resolution screen.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) {
      drawSource(painter);
      return;
    }
    QImage image = pixmap.toImage();
    TintPicture(image);
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
    painter->setWorldTransform(restore);
  }
};

struct DayLook {
  QString style;
  QPalette palette;
};

bool nightOn = false;
std::optional<DayLook> dayLook;

QCursor tinted(const QCursor &cursor) {
  QPixmap pm = cursor.pixmap();
  if (pm.isNull()) return NightMode::Cursor();
  QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
  TintPicture(image, NightTone::Sky);
  return QCursor(QPixmap::fromImage(image), cursor.hotSpot().x(), cursor.hotSpot().y());
}

// Night mode's cursor on one widget: a window without a cursor of its own gets the red arrow, a widget with
// a picture cursor of its own (the crosshairs) gets it tinted; standard cursors (the wait cursor) stay.
void nightCursor(QWidget *w) {
  // A window keeps WA_SetCursor after unsetCursor(): its plain arrow counts as no cursor of its own.
  const bool own = w->testAttribute(Qt::WA_SetCursor) && !(w->isWindow() && w->cursor().shape() == Qt::ArrowCursor);
  const QVariant mine = w->property(kNightCursor);
  if (own && mine.isValid() && w->cursor() == mine.value<QCursor>()) return; // still ours
  QCursor night;
  QVariant day;
  if (own && w->cursor().shape() == Qt::BitmapCursor) {
    day = QVariant::fromValue(w->cursor());
    night = tinted(w->cursor());
  } else if (!own && w->isWindow()) {
    night = NightMode::Cursor();
  } else {
    w->setProperty(kNightCursor, QVariant());
    w->setProperty(kDayCursor, QVariant());
    return;
  }
  w->setProperty(kDayCursor, day);
  w->setProperty(kNightCursor, QVariant::fromValue(night));
  w->setCursor(night);
}

void dayCursor(QWidget *w) {
  const QVariant mine = w->property(kNightCursor);
  if (!mine.isValid()) return;
  const QVariant day = w->property(kDayCursor);
  w->setProperty(kNightCursor, QVariant());
  w->setProperty(kDayCursor, QVariant());
  // A cursor the program set since is left as it is.
  if (!w->testAttribute(Qt::WA_SetCursor) || !(w->cursor() == mine.value<QCursor>())) return;
  if (day.isValid())
    w->setCursor(day.value<QCursor>());
  else
    w->unsetCursor();
}

// A widget's palette of its own in night mode's red (views that follow night mode tint their whole picture).
void nightPalette(QWidget *w) {
  if (!w->testAttribute(Qt::WA_SetPalette) || w->property(kFollows).isValid()) return;
  const QVariant mine = w->property(kNightPalette);
  if (mine.isValid() && w->palette() == mine.value<QPalette>()) return; // still ours
  const QPalette night = NightMode::Tinted(w->palette());
  w->setProperty(kDayPalette, QVariant::fromValue(w->palette()));
  w->setProperty(kNightPalette, QVariant::fromValue(night));
  w->setPalette(night);
}

void dayPalette(QWidget *w) {
  const QVariant mine = w->property(kNightPalette);
  if (!mine.isValid()) return;
  const QVariant day = w->property(kDayPalette);
  w->setProperty(kNightPalette, QVariant());
  w->setProperty(kDayPalette, QVariant());
  if (w->palette() == mine.value<QPalette>()) w->setPalette(day.value<QPalette>());
}

// While night mode is on: windows shown later, and cursors and palettes the program sets later, turn red too.
class NightWatch : public QObject {
public:
  bool eventFilter(QObject *object, QEvent *event) override {
    if (!object->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(object);
    switch (event->type()) {
    case QEvent::CursorChange: nightCursor(w); break;
    case QEvent::PaletteChange: nightPalette(w); break;
    case QEvent::Show:
      nightCursor(w);
      nightPalette(w);
      break;
    default: break;
    }
    return false;
  }
};

NightWatch *watch() {
  static NightWatch *w = new NightWatch;
  return w;
}

// The application passes a new style and palette on to its widgets only once its event loop runs; night mode
// is also switched before that (at the start), so the widgets made by then are told here.
void restyleAll() {
  QEvent paletteChange(QEvent::ApplicationPaletteChange);
  for (QWidget *w : QApplication::allWidgets()) {
    if (w->windowType() == Qt::Desktop) continue;
    if (w->testAttribute(Qt::WA_WState_Polished)) QApplication::style()->polish(w);
    QCoreApplication::sendEvent(w, &paletteChange);
    w->update();
  }
}

void followAll(bool on) {
  for (QWidget *w : QApplication::allWidgets()) {
    if (auto *effect = dynamic_cast<NightEffect *>(w->graphicsEffect())) effect->setEnabled(on);
    if (on) {
      nightCursor(w);
      nightPalette(w);
    } else {
      dayCursor(w);
      dayPalette(w);
    }
  }
}

} // namespace

namespace NightMode {

bool On() { return nightOn; }

void Set(bool on) {
  if (on == nightOn) return;
  nightOn = on;
  if (!qApp) return;
  if (on) {
    dayLook = DayLook{QApplication::style()->name(), QApplication::palette()};
    // Fusion draws every control from the palette, so that no light area is left.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(Palette());
    restyleAll();
    followAll(true);
    qApp->installEventFilter(watch());
  } else {
    qApp->removeEventFilter(watch());
    followAll(false);
    if (dayLook) {
      if (QStyle *style = QStyleFactory::create(dayLook->style)) QApplication::setStyle(style);
      QApplication::setPalette(dayLook->palette);
      dayLook.reset();
      restyleAll();
    }
  }
}

void Follow(QWidget *view) {
  view->setProperty(kFollows, true);
  if (view->isWindow()) return; // paints through a NightPaint
  auto *effect = new NightEffect(view);
  effect->setEnabled(nightOn);
  view->setGraphicsEffect(effect);
}

QColor Lamp(const QColor &colour) {
  if (!nightOn) return colour;
  return QColor(std::max({colour.red(), colour.green(), colour.blue()}), 0, 0, colour.alpha());
}

QPalette Tinted(const QPalette &palette) {
  const NightTone tone = Luminance(palette.color(QPalette::Active, QPalette::Window).rgba()) > 128 ? NightTone::Paper
                                                                                               : NightTone::Sky;
  QPalette p = palette;
  for (int g = 0; g < QPalette::NColorGroups; ++g)
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto group = static_cast<QPalette::ColorGroup>(g);
      const auto role = static_cast<QPalette::ColorRole>(r);
      if (role == QPalette::NoRole) continue;
      p.setColor(group, role, QColor::fromRgba(NightColour(palette.color(group, role).rgba(), tone)));
    }
  return p;
}

void Adjust(QMessageBox &box) {
  if (!nightOn) return;
  QPixmap icon = box.iconPixmap();
  if (icon.isNull()) return;
  QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
  TintPicture(image, NightTone::Sky);
  box.setIconPixmap(QPixmap::fromImage(image));
}

QPalette Palette() {
  const QColor black(0, 0, 0), ground(22, 0, 0), button(48, 0, 0), text(215, 0, 0), bright(255, 0, 0),
      dim(140, 0, 0), select(120, 0, 0);
  QPalette p;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool off = g == QPalette::Disabled;
    p.setColor(g, QPalette::Window, ground);
    p.setColor(g, QPalette::WindowText, off ? dim : text);
    p.setColor(g, QPalette::Base, black);
    p.setColor(g, QPalette::AlternateBase, ground);
    p.setColor(g, QPalette::Text, off ? dim : text);
    p.setColor(g, QPalette::PlaceholderText, dim);
    p.setColor(g, QPalette::Button, button);
    p.setColor(g, QPalette::ButtonText, off ? dim : text);
    p.setColor(g, QPalette::BrightText, bright);
    p.setColor(g, QPalette::Highlight, off ? button : select);
    p.setColor(g, QPalette::HighlightedText, off ? dim : bright);
    p.setColor(g, QPalette::Link, bright);
    p.setColor(g, QPalette::LinkVisited, text);
    p.setColor(g, QPalette::ToolTipBase, ground);
    p.setColor(g, QPalette::ToolTipText, text);
    p.setColor(g, QPalette::Light, QColor(90, 0, 0));
    p.setColor(g, QPalette::Midlight, QColor(66, 0, 0));
    p.setColor(g, QPalette::Mid, QColor(34, 0, 0));
    p.setColor(g, QPalette::Dark, QColor(12, 0, 0));
    p.setColor(g, QPalette::Shadow, black);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    p.setColor(g, QPalette::Accent, off ? button : select);
#endif
  }
  return p;
}

QCursor Cursor() {
  // The classic arrow, 32 x 32 with the point at the top left: red with a dark red rim.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(60, 0, 0));
    p.setBrush(QColor(230, 0, 0));
    const QPolygon arrow({QPoint(0, 0), QPoint(0, 21), QPoint(5, 16), QPoint(9, 25), QPoint(12, 24), QPoint(8, 15),
                          QPoint(15, 15)});
    p.drawPolygon(arrow);
  }
  return QCursor(QPixmap::fromImage(image), 0, 0);
}

} // namespace NightMode

NightPaint::NightPaint(QWidget *widget) : widget_(widget) {
  if (!nightOn) return;
  const qreal dpr = widget->devicePixelRatioF();
  picture_ = std::make_unique<QImage>((QSizeF(widget->size()) * dpr).toSize(), QImage::Format_ARGB32);
  picture_->setDevicePixelRatio(dpr);
  // The window's own ground, so that the picture's tone is that of the whole window.
  picture_->fill(widget->autoFillBackground() ? widget->palette().color(widget->backgroundRole()) : QColor(Qt::transparent));
}

NightPaint::~NightPaint() {
  if (!picture_) return;
  TintPicture(*picture_);
  {
    QPainter p(widget_);
    p.drawImage(0, 0, *picture_);
  }
}

QPaintDevice *NightPaint::device() { return picture_ ? static_cast<QPaintDevice *>(picture_.get()) : widget_; }

} // namespace stelo
