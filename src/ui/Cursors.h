// Mouse cursors from Windows ".CUR" files: the reader the program loads its crosshairs with, and the writer that makes them.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>

#include <optional>
#include <string>
#include <string_view>

namespace stelo {

inline constexpr int kCurDirSize = 6;       // reserved, type (2 = cursor), image count
inline constexpr int kCurDirEntrySize = 16; // width, height, colours, reserved, hotspot x, y, size, offset

// One cursor picture with its hotspot (the pixel that points).
struct CursorImage {
  QImage image; // Format_ARGB32, transparent where the cursor shows the screen
  QPoint hotspot;
};

// Decodes the first image of a ".CUR" file: a bitmap (1, 4, 8, 24 or 32 bits) whose header counts the
// colour rows and the 1-bit AND-mask rows together, or an embedded PNG. Pixels with the AND bit set
// are transparent; 32-bit images with any alpha use their alpha instead. A short, garbled or
// non-cursor file gives no value.
std::optional<CursorImage> DecodeCursor(std::string_view bytes);

// Encodes a cursor file with one 32-bit image (alpha kept, AND mask set where alpha < 128).
// The image should be at most 256 × 256 pixels (32 × 32 is the classic size).
std::string EncodeCursor(const QImage &image, QPoint hotspot);

// Loads a ".CUR" file (path in the program's form, through NativePath); a missing or garbled file
// gives the standard cross cursor.
QCursor LoadCursorFile(const std::string &path);

} // namespace stelo
