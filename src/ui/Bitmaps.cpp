// Windows ".BMP" bitmaps: reading (1, 4, 8, 24 and 32 bits per pixel) and writing of 24-bit colour files.
#include "ui/Bitmaps.h"

#include "foundations/BinaryIO.h"
#include "foundations/PathUt.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace stelo {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr int kMaxSide = 32768;

} // namespace

int BmpRowBytes(int width, int bitsPerPixel) {
  return static_cast<int>((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4);
}

QImage DecodeDib(std::string_view dib, size_t pixelOffset, int height, bool keepAlpha) {
  try {
    ByteReader r(dib);
    const uint32_t headerSize = r.u32();
    if (headerSize < static_cast<uint32_t>(kBmpInfoHeaderSize) || headerSize > dib.size()) return {};
    const int32_t width = r.i32();
    const int32_t storedHeight = r.i32();
    const uint16_t planes = r.u16();
    const uint16_t bits = r.u16();
    const uint32_t compression = r.u32();
    r.skip(12); // image size, resolutions
    uint32_t coloursUsed = r.u32();
    if (planes != 1 || compression != kBiRgb) return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
    const bool topDown = storedHeight < 0;
    const int rows = height > 0 ? height : std::abs(storedHeight);
    if (width <= 0 || width > kMaxSide || rows <= 0 || rows > kMaxSide) return {};

    // The palette (blue, green, red, reserved) follows the header for 1, 4 and 8 bits.
    std::vector<QRgb> palette;
    if (bits <= 8) {
      const uint32_t maxColours = 1u << bits;
      if (coloursUsed == 0 || coloursUsed > maxColours) coloursUsed = maxColours;
      r.seek(headerSize);
      palette.reserve(maxColours);
      for (uint32_t i = 0; i < coloursUsed; ++i) {
        const uint8_t b = r.u8(), g = r.u8(), red = r.u8();
        r.u8();
        palette.push_back(qRgb(red, g, b));
      }
      palette.resize(maxColours, qRgb(0, 0, 0));
    }
    const size_t paletteEnd = headerSize + (bits <= 8 ? coloursUsed * 4u : 0u);
    const size_t start = pixelOffset ? pixelOffset : paletteEnd;
    const size_t rowBytes = static_cast<size_t>(BmpRowBytes(width, bits));
    if (start > dib.size() || rowBytes * static_cast<size_t>(rows) > dib.size() - start) return {};

    QImage image(width, rows, keepAlpha && bits == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return {};
    const auto *data = reinterpret_cast<const uint8_t *>(dib.data()) + start;
    for (int stored = 0; stored < rows; ++stored) {
      const uint8_t *src = data + static_cast<size_t>(stored) * rowBytes;
      auto *line = reinterpret_cast<QRgb *>(image.scanLine(topDown ? stored : rows - 1 - stored));
      for (int x = 0; x < width; ++x) {
        switch (bits) {
        case 1: line[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: line[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: line[x] = palette[src[x]]; break;
        case 24: line[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        default:
          line[x] = keepAlpha ? qRgba(src[4 * x + 2], src[4 * x + 1], src[4 * x], src[4 * x + 3])
                              : qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
        }
      }
    }
    return image;
  } catch (const EReadError &) {
    return {};
  }
}

QImage DecodeBmp(std::string_view bytes) {
  if (bytes.size() < static_cast<size_t>(kBmpFileHeaderSize + kBmpInfoHeaderSize)) return {};
  try {
    ByteReader r(bytes);
    if (r.u8() != 'B' || r.u8() != 'M') return {};
    r.skip(8); // file size (often 0 or wrong in the wild), two reserved words
    const uint32_t pixelOffset = r.u32();
    std::string_view dib = bytes.substr(kBmpFileHeaderSize);
    // An offset that cannot be right (inside the headers) is ignored: the rows follow the palette.
    size_t offset = 0;
    if (pixelOffset >= static_cast<uint32_t>(kBmpFileHeaderSize + kBmpInfoHeaderSize))
      offset = pixelOffset - kBmpFileHeaderSize;
    return DecodeDib(dib, offset);
  } catch (const EReadError &) {
    return {};
  }
}

std::string EncodeBmp24(const QImage &image) {
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  const int width = img.width(), height = img.height();
  const int rowBytes = BmpRowBytes(width, 24);
  const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(height);
  const uint32_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize;

  std::string out;
  out.reserve(offset + pixelBytes);
  ByteWriter w(out);
  w.u8('B').u8('M').u32(offset + pixelBytes).u16(0).u16(0).u32(offset);
  w.u32(kBmpInfoHeaderSize).i32(width).i32(height).u16(1).u16(24).u32(kBiRgb).u32(pixelBytes);
  w.i32(2835).i32(2835).u32(0).u32(0); // 72 dots per inch
  for (int y = height - 1; y >= 0; --y) {
    const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    for (int x = 0; x < width; ++x)
      w.u8(static_cast<uint8_t>(qBlue(line[x]))).u8(static_cast<uint8_t>(qGreen(line[x])))
          .u8(static_cast<uint8_t>(qRed(line[x])));
    w.zeros(static_cast<size_t>(rowBytes - 3 * width));
  }
  return out;
}

std::string EncodeBmpGrey8(int width, int height, const uint8_t *grey) {
  const int rowBytes = BmpRowBytes(width, 8);
  const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(height);
  const uint32_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize + 256 * 4;
  std::string out;
  out.reserve(offset + pixelBytes);
  ByteWriter w(out);
  w.u8('B').u8('M').u32(offset + pixelBytes).u16(0).u16(0).u32(offset);
  w.u32(kBmpInfoHeaderSize).i32(width).i32(height).u16(1).u16(8).u32(kBiRgb).u32(pixelBytes);
  w.i32(2835).i32(2835).u32(256).u32(0);
  for (int g = 0; g < 256; ++g) w.u8(static_cast<uint8_t>(g)).u8(static_cast<uint8_t>(g)).u8(static_cast<uint8_t>(g)).u8(0);
  for (int y = height - 1; y >= 0; --y) {
    w.raw(grey + static_cast<size_t>(y) * width, static_cast<size_t>(width));
    w.zeros(static_cast<size_t>(rowBytes - width));
  }
  return out;
}

QImage LoadBitmapFile(const std::string &path) {
  std::string bytes;
  if (ReadFileBytes(path, bytes) != 0) return {};
  return DecodeBmp(bytes);
}

int SaveBitmapFile(const std::string &path, const QImage &image) {
  return WriteFileAtomically(path, EncodeBmp24(image));
}

} // namespace stelo
