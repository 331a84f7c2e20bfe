// The program's pictures: logo, titles, exercise titles, radio telescope view and the photometer's digits.
#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace stelo::assets {

inline constexpr int kPictureWidth = 632; // the main window's picture area
inline constexpr int kPictureHeight = 434;
inline constexpr int kDigitWidth = 16;
inline constexpr int kDigitHeight = 28;

struct PictureAsset {
  std::string fileName; // as the program names it, e.g. "KEPOLOGO.BMP"
  QImage image;
};

// Needs a QGuiApplication (fonts).
std::vector<PictureAsset> MakePictures();

// The two crosshair cursors: 32 × 32 ARGB images with the hotspot at (15, 15).
inline constexpr int kCursorSize = 32;
inline constexpr int kCursorHot = 15;
QImage CrosshairImage(bool white);

} // namespace stelo::assets
