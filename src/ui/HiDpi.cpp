#include "ui/HiDpi.h"

#include <cmath>

#include <QWidget>

namespace stelo {

double BackBufferRatio(double dpr) { return std::isfinite(dpr) && dpr > 1.0 ? dpr : 1.0; }

QImage MakeBackBuffer(QSize logical, double dpr, QImage::Format format) {
  const double r = BackBufferRatio(dpr);
  QImage image(static_cast<int>(std::ceil(logical.width() * r)), static_cast<int>(std::ceil(logical.height() * r)),
               format);
  image.setDevicePixelRatio(r);
  return image;
}

QImage MakeBackBuffer(const QWidget &widget, QImage::Format format) {
  return MakeBackBuffer(widget.size(), widget.devicePixelRatioF(), format);
}

QImage PixelExactAtRatio(const QImage &picture, double dpr) {
  const double r = BackBufferRatio(dpr);
  if (r == 1.0 || picture.isNull()) return picture;
  QImage out = picture.scaled(static_cast<int>(std::ceil(picture.width() * r)),
                              static_cast<int>(std::ceil(picture.height() * r)), Qt::IgnoreAspectRatio,
                              Qt::FastTransformation);
  out.setDevicePixelRatio(r);
  return out;
}

} // namespace stelo
