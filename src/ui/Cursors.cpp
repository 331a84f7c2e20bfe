// Mouse cursors from Windows ".CUR" files: the reader the program loads its crosshairs with, and the writer that makes them.
#include "ui/Cursors.h"

#include "foundations/BinaryIO.h"
#include "foundations/PathUt.h"
#include "ui/Bitmaps.h"

#include <QPixmap>

#include <cstdint>

namespace stelo {

namespace {

constexpr uint16_t kTypeCursor = 2;

} // namespace

std::optional<CursorImage> DecodeCursor(std::string_view bytes) {
  try {
    ByteReader r(bytes);
    if (r.u16() != 0 || r.u16() != kTypeCursor || r.u16() == 0) return std::nullopt;
    r.skip(4); // width, height, colour count, reserved: the image's own header is the authority
    const int hotX = r.u16();
    const int hotY = r.u16();
    const uint32_t size = r.u32();
    const uint32_t offset = r.u32();
    if (offset > bytes.size() || size > bytes.size() - offset || size < 8) return std::nullopt;
    const std::string_view res = bytes.substr(offset, size);

    CursorImage cursor;
    if (res.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
      cursor.image = QImage::fromData(reinterpret_cast<const uchar *>(res.data()), static_cast<int>(res.size()), "PNG")
                         .convertToFormat(QImage::Format_ARGB32);
    } else {
      ByteReader h(res);
      const uint32_t headerSize = h.u32();
      const int32_t width = h.i32();
      const int32_t doubleHeight = h.i32();
      h.skip(2);
      const int bits = h.u16();
      h.skip(16);
      uint32_t coloursUsed = h.u32();
      if (headerSize < static_cast<uint32_t>(kBmpInfoHeaderSize) || width <= 0 || width > 256 || doubleHeight <= 0 ||
          doubleHeight % 2 != 0 || doubleHeight / 2 > 256)
        return std::nullopt;
      const int height = doubleHeight / 2;
      if (bits <= 8 && (coloursUsed == 0 || coloursUsed > (1u << bits))) coloursUsed = 1u << bits;
      const size_t colourStart = headerSize + (bits <= 8 ? coloursUsed * 4u : 0u);
      QImage colour = DecodeDib(res, colourStart, height, true);
      if (colour.isNull()) return std::nullopt;

      // The AND mask follows the colour rows: 1 bit per pixel, rows bottom-up, padded to 4 bytes.
      const size_t maskStart = colourStart + static_cast<size_t>(BmpRowBytes(width, bits)) * height;
      const size_t maskRow = static_cast<size_t>(BmpRowBytes(width, 1));
      const bool haveMask = maskStart + maskRow * height <= res.size();
      bool useAlpha = false;
      if (bits == 32)
        for (int y = 0; y < height && !useAlpha; ++y)
          for (int x = 0; x < width; ++x)
            if (qAlpha(colour.pixel(x, y)) != 0) { useAlpha = true; break; }
      if (!useAlpha && !haveMask) return std::nullopt;

      QImage image(width, height, QImage::Format_ARGB32);
      for (int y = 0; y < height; ++y) {
        const auto *mask = reinterpret_cast<const uint8_t *>(res.data()) + maskStart + (height - 1 - y) * maskRow;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const auto *in = reinterpret_cast<const QRgb *>(colour.constScanLine(y));
        for (int x = 0; x < width; ++x) {
          if (useAlpha) {
            out[x] = in[x];
          } else {
            const bool transparent = (mask[x >> 3] >> (7 - (x & 7))) & 1;
            // An AND bit with a black colour shows the screen; with a colour Windows inverts the
            // screen there, which Qt cannot draw: such pixels are shown in their colour.
            out[x] = transparent && (in[x] & 0xFFFFFF) == 0 ? qRgba(0, 0, 0, 0) : (in[x] | 0xFF000000u);
          }
        }
      }
      cursor.image = image;
    }
    if (cursor.image.isNull()) return std::nullopt;
    cursor.hotspot = QPoint(qBound(0, hotX, cursor.image.width() - 1), qBound(0, hotY, cursor.image.height() - 1));
    return cursor;
  } catch (const EReadError &) {
    return std::nullopt;
  }
}

std::string EncodeCursor(const QImage &source, QPoint hotspot) {
  const QImage img = source.convertToFormat(QImage::Format_ARGB32);
  const int width = img.width(), height = img.height();
  const int maskRow = BmpRowBytes(width, 1);
  const uint32_t colourBytes = static_cast<uint32_t>(width) * 4u * static_cast<uint32_t>(height);
  const uint32_t maskBytes = static_cast<uint32_t>(maskRow) * static_cast<uint32_t>(height);
  const uint32_t resSize = kBmpInfoHeaderSize + colourBytes + maskBytes;

  std::string out;
  ByteWriter w(out);
  w.u16(0).u16(kTypeCursor).u16(1);
  w.u8(static_cast<uint8_t>(width >= 256 ? 0 : width)).u8(static_cast<uint8_t>(height >= 256 ? 0 : height));
  w.u8(0).u8(0).u16(static_cast<uint16_t>(hotspot.x())).u16(static_cast<uint16_t>(hotspot.y()));
  w.u32(resSize).u32(kCurDirSize + kCurDirEntrySize);
  // Image header: the height counts the colour rows and the mask rows.
  w.u32(kBmpInfoHeaderSize).i32(width).i32(2 * height).u16(1).u16(32).u32(0).u32(colourBytes + maskBytes);
  w.i32(0).i32(0).u32(0).u32(0);
  for (int y = height - 1; y >= 0; --y) {
    const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    for (int x = 0; x < width; ++x)
      w.u8(static_cast<uint8_t>(qBlue(line[x]))).u8(static_cast<uint8_t>(qGreen(line[x])))
          .u8(static_cast<uint8_t>(qRed(line[x]))).u8(static_cast<uint8_t>(qAlpha(line[x])));
  }
  for (int y = height - 1; y >= 0; --y) {
    const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    std::string row(static_cast<size_t>(maskRow), '\0');
    for (int x = 0; x < width; ++x)
      if (qAlpha(line[x]) < 128) row[x >> 3] = static_cast<char>(row[x >> 3] | (0x80 >> (x & 7)));
    w.raw(row.data(), row.size());
  }
  return out;
}

QCursor LoadCursorFile(const std::string &path) {
  std::string bytes;
  if (ReadFileBytes(path, bytes) != 0) return QCursor(Qt::CrossCursor);
  const auto cursor = DecodeCursor(bytes);
  if (!cursor) return QCursor(Qt::CrossCursor);
  return QCursor(QPixmap::fromImage(cursor->image), cursor->hotspot.x(), cursor->hotspot.y());
}

} // namespace stelo
