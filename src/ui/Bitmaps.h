// Windows ".BMP" bitmaps: reading (1, 4, 8, 24 and 32 bits per pixel) and writing of 24-bit colour files.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

namespace stelo {

inline constexpr int kBmpFileHeaderSize = 14;
inline constexpr int kBmpInfoHeaderSize = 40;

// Bytes of one stored row: width × bits per pixel, rounded up to a multiple of 4 bytes.
int BmpRowBytes(int width, int bitsPerPixel);

// Decodes a device-independent bitmap that starts with its information header (the part of a ".BMP"
// file after the file header, and the image form inside ".CUR" files). pixelOffset is where the rows
// start, counted from the information header; 0 means right after the header and palette. height > 0
// overrides the header's height (a cursor's header counts its colour and mask rows together).
// keepAlpha keeps the fourth byte of 32-bit pixels as alpha (Format_ARGB32), else Format_RGB32.
QImage DecodeDib(std::string_view dib, size_t pixelOffset = 0, int height = 0, bool keepAlpha = false);

// Decodes a whole ".BMP" file: uncompressed, 1/4/8 bits with a palette, 24 (BGR) or 32 (BGRx) bits,
// rows bottom-up (positive height) or top-down (negative height). The result is a QImage in
// Format_RGB32; a short, garbled or unsupported file gives a null image.
QImage DecodeBmp(std::string_view bytes);

// Encodes an image as a 24-bit uncompressed ".BMP": 14-byte file header, 40-byte information header,
// rows bottom-up, each padded to 4 bytes, pixels in blue-green-red order. Alpha is dropped.
std::string EncodeBmp24(const QImage &image);

// Encodes grey levels (width x height, rows top first) as an 8-bit ".BMP" with a 256-level grey palette,
// rows bottom-up, each padded to 4 bytes.
std::string EncodeBmpGrey8(int width, int height, const uint8_t *grey);

// File forms of the two above; paths in the program's form go through NativePath.
// LoadBitmapFile gives a null image when the file is missing or cannot be decoded.
QImage LoadBitmapFile(const std::string &path);
// Returns 0 or an I/O result code (the file is written atomically).
int SaveBitmapFile(const std::string &path, const QImage &image);

} // namespace stelo
