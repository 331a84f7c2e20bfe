// The observatory dome picture: the sky seen through the slit, the walls, the outlines and the rivets.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace stelo {

// Half-width of the fully open slit and the height of the wall band under it, in pixels.
inline constexpr int kSlitHalfWidth = 120;
inline constexpr int kDomeBase = 50;
// Colours of the walls (dark red) and of the outlines (dark cyan).
inline const QColor kDomeWallColour(128, 0, 0);
inline const QColor kDomeOutlineColour(0, 128, 128);
// Colour of the sky until the naked-eye view is drawn into it.
inline const QColor kNightSkyColour(0, 0, 64);

// The area of the picture that the naked-eye sky fills: x = w/2 - 120 .. w/2 + 120, y = 1 .. h - 50.
QRect NakedEyeRect(int w, int h);
// Half-width of the slit for a dome opening (clamped to 0..1): round(120 * pos).
int SlitHalfWidth(double domePos);
// A dark blue sky without stars, the size of the naked-eye area.
QImage StarlessSky(int w, int h);
// Draws the dome into a picture of w x h pixels at the painter's origin; sky is stretched into the
// naked-eye area (a null image draws the starless sky).
void DrawDome(QPainter &p, int w, int h, double domePos, const QImage &sky);

} // namespace stelo
