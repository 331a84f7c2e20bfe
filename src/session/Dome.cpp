// The observatory dome picture.
#include "session/Dome.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace stelo {

QRect NakedEyeRect(int w, int h) {
  const int c = w / 2;
  return QRect(QPoint(c - kSlitHalfWidth, 1), QPoint(c + kSlitHalfWidth, h - kDomeBase));
}

int SlitHalfWidth(double domePos) {
  return static_cast<int>(std::lround(kSlitHalfWidth * std::clamp(domePos, 0.0, 1.0)));
}

QImage StarlessSky(int w, int h) {
  QImage sky(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
  sky.fill(kNightSkyColour);
  return sky;
}

void DrawDome(QPainter &p, int w, int h, double domePos, const QImage &sky) {
  const int c = w / 2;
  const int s = SlitHalfWidth(domePos);
  const int base = h - kDomeBase;
  const QRect skyRect = NakedEyeRect(w, h);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(0, 0, w, h), Qt::black);
  if (sky.isNull()) p.fillRect(skyRect, kNightSkyColour);
  else p.drawImage(skyRect, sky);

  // The walls: left and right of the slit, and the band below it.
  p.fillRect(QRect(0, 0, c - s, h), kDomeWallColour);
  p.fillRect(QRect(c + s, 0, w - (c + s), h), kDomeWallColour);
  p.fillRect(QRect(c - s, base, 2 * s, h - base), kDomeWallColour);

  // Outlines two pixels wide: the slit edges, the two horizontal lines and the rivets.
  QPen pen(kDomeOutlineColour);
  pen.setWidth(2);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawLine(c - s, 0, c - s, base);
  p.drawLine(c + s, 0, c + s, base);
  p.drawLine(0, base, w, base);
  p.drawLine(0, h - 30, w, h - 30);
  for (int x = 35; x < w; x += 40) p.drawEllipse(QPoint(x, h - 40), 2, 2);
  for (int y = h - 325; y < base; y += 40) {
    if (y < 0) continue;
    p.drawEllipse(QPoint(c - s - 12, y), 2, 2);
    p.drawEllipse(QPoint(c + s + 12, y), 2, 2);
  }
  p.restore();
}

} // namespace stelo
