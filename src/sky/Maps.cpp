// The all-sky map in the Hammer-Aitoff projection.
#include "sky/Maps.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundations/MathStd.h"
#include "ui/HiDpi.h"

namespace stelo {

namespace {
const QColor kMapBackground(0, 0, 128); // navy
const QColor kMapLines(192, 192, 192);  // silver
const QColor kMapDots(0, 255, 255);     // aqua

Extended ReduceHours(Extended h) {
  h = std::fmod(h, 24.0L);
  if (h < 0) h += 24;
  return h;
}
} // namespace

void AitoffProjection::Project(Extended kk, Extended lat, Extended lon, Extended &x, Extended &y) {
  const Extended d = std::sqrt(1 + std::cos(lat) * std::cos(lon / 2));
  x = -2 * kk * std::cos(lat) * std::sin(lon / 2) / d;
  y = std::sin(lat) / (kk * d);
}

void AitoffProjection::Project(Extended lat, Extended lon, Extended &x, Extended &y) const {
  Project(k, lat, lon, x, y);
}

QPoint AitoffProjection::PixelOf(Extended decDegrees, Extended raHours) const {
  Extended lon = ReduceHours(raHours - centreHour) * TwoPi / 24;
  if (lon > Pi) lon -= TwoPi;
  Extended x, y;
  Project(decDegrees * DegToRad, lon, x, y);
  return QPoint(centre.x() + static_cast<int>(std::lround(static_cast<double>(x * scale))),
                centre.y() - static_cast<int>(std::lround(static_cast<double>(y * scale))));
}

void AitoffProjection::Setup(double widthRatio, double heightRatio, int boxW, int boxH, Extended centreHours) {
  left = top = 20;
  width = std::max(2, boxW - 40);
  height = static_cast<int>(std::lround(width * heightRatio / widthRatio));
  centre = QPoint(20 + width / 2, 20 + height / 2);
  k = std::sqrt(widthRatio / (2 * heightRatio));
  scale = height * k / 2;
  centreHour = static_cast<int>(std::lround(static_cast<double>(centreHours / 4))) * 4;
  if (centreHour >= 24) centreHour = 0;
  Grid = MakeBackBuffer(QSize(std::max(1, boxW), std::max(1, boxH)), PixelRatio);
  DrawGrid();
  Show();
}

std::string AitoffProjection::HourLabel(int i) const {
  static constexpr int kSteps[7] = {12, 8, 4, 0, -4, -8, -12};
  int h = (centreHour + kSteps[i]) % 24;
  if (h < 0) h += 24;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", h);
  return buf;
}

void AitoffProjection::DrawGrid() {
  Grid.fill(kMapBackground);
  QPainter p(&Grid);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(kMapLines);
  QFont font("MS Sans Serif");
  font.setPointSize(8);
  p.setFont(font);
  auto pixel = [&](Extended latDeg, Extended lonDeg) {
    Extended x, y;
    Project(latDeg * DegToRad, lonDeg * DegToRad, x, y);
    return QPoint(centre.x() + static_cast<int>(std::lround(static_cast<double>(x * scale))),
                  centre.y() - static_cast<int>(std::lround(static_cast<double>(y * scale))));
  };
  p.drawEllipse(QRect(left, top, width, height));
  // The equator and the central meridian.
  p.drawLine(left, centre.y(), left + width, centre.y());
  p.drawLine(centre.x(), top, centre.x(), top + height);
  for (int lat : {60, 30, -30, -60}) {
    std::vector<QPoint> pts;
    for (int lon = -180; lon <= 180; lon += 10) pts.push_back(pixel(lat, lon));
    p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
  }
  for (int lon : {-120, -60, 60, 120}) {
    std::vector<QPoint> pts{pixel(90, lon)};
    for (int lat = 80; lat >= -80; lat -= 10) pts.push_back(pixel(lat, lon));
    pts.push_back(pixel(-90, lon));
    p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
  }
  const QFontMetrics fm(p.font());
  auto text = [&](int x, int y, const std::string &s) { p.drawText(x, y, QString::fromStdString(s)); };
  text(centre.x() - fm.horizontalAdvance("N") / 2, top - 4, "N");
  text(centre.x() - fm.horizontalAdvance("S") / 2, top + height + fm.ascent() + 2, "S");
  // "W" and "E" just above the equator's ends (the hour labels run below it).
  text(left + width + 3, centre.y() - 2, "W");
  text(left - 3 - fm.horizontalAdvance("E"), centre.y() - 2, "E");
  // The latitude labels outside the ellipse, beside the western ends of the parallels.
  for (int lat : {60, 30, -30, -60}) {
    const QPoint at = pixel(lat, -180);
    const std::string label = (lat > 0 ? "+" : "") + std::to_string(lat);
    text(at.x() + 3, lat > 0 ? at.y() : at.y() + fm.ascent(), label);
  }
  // The hour labels scale with the ellipse (the offsets are those of a 260-pixel-wide map).
  const double f = width / 260.0;
  for (int i = 0; i < 7; ++i)
    text(centre.x() + static_cast<int>(std::lround(kLabelOffsets[i] * f)), centre.y() + fm.ascent() + 1, HourLabel(i));
}

void AitoffProjection::Show() {
  Screen = Grid.copy();
  markerShown = false;
}

void AitoffProjection::Invert(const QRect &r) {
  const double f = Screen.devicePixelRatio(); // logical units to the image's pixels
  const QRect device(static_cast<int>(std::lround(r.x() * f)), static_cast<int>(std::lround(r.y() * f)),
                     static_cast<int>(std::lround(r.width() * f)), static_cast<int>(std::lround(r.height() * f)));
  const QRect clipped = device.intersected(Screen.rect());
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(Screen.scanLine(y));
    for (int x = clipped.left(); x <= clipped.right(); ++x) line[x] = (~line[x] & 0x00FFFFFF) | 0xFF000000;
  }
}

void AitoffProjection::MoveMarker(Extended decDegrees, Extended raHours) {
  if (Screen.isNull()) return;
  const QPoint px = PixelOf(decDegrees, raHours);
  const QRect square(px.x() - 3, px.y() - 3, 7, 7);
  if (markerShown && square == marker) return;
  if (markerShown) Invert(marker);
  Invert(square);
  marker = square;
  markerShown = true;
}

void AitoffProjection::MarkPoint(Extended decDegrees, Extended raHours) {
  if (Grid.isNull()) return;
  const QPoint px = PixelOf(decDegrees, raHours);
  QPainter p(&Grid);
  p.setPen(Qt::NoPen);
  p.setBrush(kMapDots);
  p.drawEllipse(QRectF(px.x() - 1.5, px.y() - 1.5, 3, 3));
}

void AitoffProjection::ShowStatus() {
  if (Screen.isNull()) return;
  QPainter p(&Screen);
  QFont font("MS Sans Serif");
  font.setPointSize(8);
  p.setFont(font);
  const QSize box = Screen.deviceIndependentSize().toSize();
  const int y = box.height() - 15;
  p.fillRect(QRect(5, y - QFontMetrics(font).ascent(), box.width() - 5, 15), kMapBackground);
  p.setPen(kMapLines);
  p.drawText(5, y, QString::fromStdString(status));
}

} // namespace stelo
