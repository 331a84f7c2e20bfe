// Drawing at the screen's device pixel ratio: back buffers for the views that paint into an image first.
#pragma once

#include <QImage>
#include <QSize>

class QWidget;

namespace stelo {

// An image to paint a view of `logical` size into on a screen of device pixel ratio `dpr`: it holds
// logical size x dpr pixels and carries the ratio, so a QPainter on it works in the view's own (logical)
// units, pens and fonts keep their logical sizes, and the image blits 1:1 onto the screen's pixels.
// A ratio below 1 (or not a number) counts as 1.
QImage MakeBackBuffer(QSize logical, double dpr, QImage::Format format = QImage::Format_RGB32);
// The same for a widget: its size at its current device pixel ratio.
QImage MakeBackBuffer(const QWidget &widget, QImage::Format format = QImage::Format_RGB32);

// A picture made at one pixel per logical unit, enlarged for a screen of ratio `dpr` without blending:
// each picture pixel becomes a sharp dpr x dpr block, so a simulated star keeps its exact pixels.
// The result carries the ratio (logical size = the picture's size). A ratio of 1 returns the picture.
QImage PixelExactAtRatio(const QImage &picture, double dpr);

// The ratio a back buffer for this ratio gets (at least 1).
double BackBufferRatio(double dpr);

} // namespace stelo
