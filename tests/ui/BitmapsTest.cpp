// Tests of the ".BMP" reader and writer: hand-made files of each layout, round trips and damaged files.
#include "foundations/BinaryIO.h"
#include "ui/Bitmaps.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stelo;

namespace {

// A file header and information header as another program would write them.
std::string Headers(int width, int height, int bits, uint32_t pixelOffset, uint32_t colours = 0,
                    uint32_t compression = 0) {
  std::string out;
  ByteWriter w(out);
  w.u8('B').u8('M').u32(0).u16(0).u16(0).u32(pixelOffset);
  w.u32(40).i32(width).i32(height).u16(1).u16(static_cast<uint16_t>(bits)).u32(compression).u32(0);
  w.i32(0).i32(0).u32(colours).u32(0);
  return out;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// What a decoded picture should show, top row first.
using Rows = std::vector<std::vector<QRgb>>;

void ExpectPixels(const QImage &img, const Rows &rows) {
  ASSERT_FALSE(img.isNull());
  ASSERT_EQ(img.height(), static_cast<int>(rows.size()));
  ASSERT_EQ(img.width(), static_cast<int>(rows[0].size()));
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      EXPECT_EQ(img.pixel(x, y), rows[y][x]) << "pixel " << x << "," << y;
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255),
           kBlack = qRgb(0, 0, 0);

} // namespace

TEST(BitmapsTest, HandMadeFilesOfEveryLayoutDecode) {
  struct Case {
    const char *what;
    std::string bytes;
    Rows expected;
  };
  const Rows square = {{kRed, kGreen}, {kBlue, kWhite}};
  const std::vector<Case> cases = {
      // 24 bits, bottom-up: the blue-white row is stored first; 6 pixel bytes and 2 padding bytes a row.
      {"24-bit bottom-up",
       Headers(2, 2, 24, 54) + Bytes({255, 0, 0, 255, 255, 255, 0xEE, 0xEE, 0, 0, 255, 0, 255, 0, 0xEE, 0xEE}),
       square},
      {"24-bit top-down",
       Headers(2, -2, 24, 54) + Bytes({0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}), square},
      // 8 bits with a 3-colour palette, top-down like the cameras' display files; rows of 3 bytes padded to 4.
      {"8-bit palette",
       Headers(3, -2, 8, 54 + 12, 3) + Bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}) +
           Bytes({0, 1, 2, 9, 2, 2, 0, 9}),
       {{kRed, kGreen, kBlue}, {kBlue, kBlue, kRed}}},
      // 1 bit: black and white, 10 pixels a row in 2 bytes padded to 4.
      {"1-bit",
       Headers(10, 1, 1, 62, 2) + Bytes({0, 0, 0, 0, 255, 255, 255, 0}) + Bytes({0b10100000, 0b01000000, 0, 0}),
       {{kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite}}},
      {"32-bit", Headers(1, 2, 32, 54) + Bytes({0, 0, 255, 0, 255, 0, 0, 0}), {{kBlue}, {kRed}}},
      // A pixel offset past the palette (a gap) is honoured.
      {"24-bit with gap", Headers(1, 1, 24, 58) + Bytes({7, 7, 7, 7}) + Bytes({0, 255, 0, 0}), {{kGreen}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPixels(DecodeBmp(c.bytes), c.expected);
  }
}

TEST(BitmapsTest, WrittenFileHasTheStandardLayout) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(1, 2, 3));    // top left
  img.setPixel(0, 1, qRgb(10, 20, 30)); // bottom left
  const std::string bytes = EncodeBmp24(img);
  ASSERT_EQ(bytes.size(), 54u + 2 * 12); // rows of 9 bytes padded to 12
  ByteReader r(bytes);
  EXPECT_EQ(r.u8(), 'B');
  EXPECT_EQ(r.u8(), 'M');
  EXPECT_EQ(r.u32(), bytes.size());
  r.skip(4);
  EXPECT_EQ(r.u32(), 54u);
  EXPECT_EQ(r.u32(), 40u);
  EXPECT_EQ(r.i32(), 3);
  EXPECT_EQ(r.i32(), 2); // positive: bottom-up
  EXPECT_EQ(r.u16(), 1);
  EXPECT_EQ(r.u16(), 24);
  EXPECT_EQ(r.u32(), 0u);
  // The first stored row is the bottom one, blue first.
  EXPECT_EQ(static_cast<uint8_t>(bytes[54]), 30);
  EXPECT_EQ(static_cast<uint8_t>(bytes[55]), 20);
  EXPECT_EQ(static_cast<uint8_t>(bytes[56]), 10);
  EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 12]), 3);
  EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 12 + 2]), 1);
  for (int pad = 63; pad < 66; ++pad) EXPECT_EQ(bytes[pad], '\0');
}

TEST(BitmapsTest, RoundTripKeepsEveryPixelForAnyRowPadding) {
  for (int width : {1, 2, 3, 4, 5, 7, 632}) {
    SCOPED_TRACE(width);
    QImage img(width, 5, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < width; ++x) img.setPixel(x, y, qRgb((x * 37 + y) & 255, (x * 11 + 7 * y) & 255, (x ^ y) & 255));
    const std::string bytes = EncodeBmp24(img);
    EXPECT_EQ(bytes.size(), 54u + 5u * BmpRowBytes(width, 24));
    const QImage back = DecodeBmp(bytes);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);
  }
}

TEST(BitmapsTest, DamagedOrUnsupportedFilesGiveNoImage) {
  const std::string good = Headers(2, 2, 24, 54) + std::string(16, '\x40');
  ASSERT_FALSE(DecodeBmp(good).isNull());
  struct Case {
    const char *what;
    std::string bytes;
  };
  std::string badMagic = good;
  badMagic[0] = 'X';
  const std::vector<Case> cases = {
      {"empty", ""},
      {"headers cut", good.substr(0, 30)},
      {"pixels cut", good.substr(0, good.size() - 1)},
      {"not BM", badMagic},
      {"run-length compressed", Headers(2, 2, 8, 54, 0, 1) + std::string(1100, '\0')},
      {"16 bits", Headers(2, 2, 16, 54) + std::string(16, '\0')},
      {"zero width", Headers(0, 2, 24, 54) + std::string(16, '\0')},
      {"absurd height", Headers(2, 1 << 30, 24, 54) + std::string(16, '\0')},
      {"offset past the end", Headers(2, 2, 24, 5000) + std::string(16, '\0')},
  };
  for (const Case &c : cases) EXPECT_TRUE(DecodeBmp(c.bytes).isNull()) << c.what;
}

TEST(BitmapsTest, FilesSaveAndLoadThroughProgramPaths) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(qRgb(12, 34, 56));
  img.setPixel(3, 2, qRgb(200, 100, 0));
  const std::string path = dir.path().toStdString() + "/TEST.BMP";
  ASSERT_EQ(SaveBitmapFile(path, img), 0);
  EXPECT_EQ(LoadBitmapFile(path), img);
  EXPECT_TRUE(LoadBitmapFile(dir.path().toStdString() + "/MISSING.BMP").isNull());
}
