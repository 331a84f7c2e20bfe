// Tests of the little-endian byte reader and writer and the 80-bit extended conversion.
#include "foundations/BinaryIO.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace stelo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(long double v) {
  Bytes b(kExtendedSize);
  EncodeExtended(v, b.data());
  return b;
}

constexpr bool kHostIsX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

TEST(BinaryIOExtended, KnownValuesEncodeAndDecode) {
  struct Case {
    const char *name;
    long double value;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"one", 1.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
      {"minus 2.5", -2.5L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0xC0}},
      {"zero", 0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // From the IEEE double 1e-300 = 0x01A56E1FC2F8F359: exponent -997, the 52 fraction bits shifted by 11.
      {"1e-300", static_cast<long double>(1e-300), {0x00, 0xC8, 0x9A, 0xC7, 0x17, 0xFE, 0x70, 0xAB, 0x1A, 0x3C}},
      // The double nearest pi: significand 0xC90FDAA22168C000.
      {"double pi", static_cast<long double>(std::numbers::pi), {0x00, 0xC0, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40}},
      {"-1e300 as double", static_cast<long double>(-1e300), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) {
      EXPECT_EQ(encode(c.value), c.bytes);
      EXPECT_EQ(DecodeExtended(c.bytes.data()), c.value);
    }
    EXPECT_EQ(DecodeExtended(encode(c.value).data()), c.value);
  }
}

TEST(BinaryIOExtended, LongDoublePiKeepsAllSixtyFourBits) {
  if constexpr (!kHostIsX87) GTEST_SKIP() << "long double has no 64-bit significand here";
  const Bytes expected = {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40};
  EXPECT_EQ(encode(std::numbers::pi_v<long double>), expected);
  EXPECT_EQ(DecodeExtended(expected.data()), std::numbers::pi_v<long double>);
}

TEST(BinaryIOExtended, SignedZeroInfinityAndNaN) {
  const Bytes negZero = encode(-0.0L);
  EXPECT_EQ(negZero, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}));
  EXPECT_TRUE(std::signbit(DecodeExtended(negZero.data())));

  const Bytes inf = encode(std::numeric_limits<long double>::infinity());
  EXPECT_EQ(inf, (Bytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}));
  EXPECT_EQ(DecodeExtended(inf.data()), std::numeric_limits<long double>::infinity());
  EXPECT_EQ(DecodeExtended(encode(-std::numeric_limits<long double>::infinity()).data()),
            -std::numeric_limits<long double>::infinity());

  const Bytes nan = encode(std::numeric_limits<long double>::quiet_NaN());
  EXPECT_EQ(nan[9] & 0x7F, 0x7F);
  EXPECT_EQ(nan[8], 0xFF);
  EXPECT_TRUE(std::isnan(DecodeExtended(nan.data())));
}

TEST(BinaryIOExtended, DenormalsDecodeToTheirValue) {
  // Significand 1 with exponent field 0 is 2^-16445; an unnormal-free smallest normal is 2^-16382.
  const Bytes smallestNormal = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00};
  const Bytes denormal = {0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x00}; // 0.5 * 2^-16382
  if constexpr (!kHostIsX87) {
    EXPECT_EQ(DecodeExtended(denormal.data()), 0.0L); // underflows to zero on a narrower long double
    return;
  }
  EXPECT_EQ(DecodeExtended(smallestNormal.data()), std::ldexp(1.0L, -16382));
  EXPECT_EQ(DecodeExtended(denormal.data()), std::ldexp(1.0L, -16383));
  EXPECT_EQ(encode(std::ldexp(1.0L, -16383)), denormal);
  EXPECT_EQ(encode(std::numeric_limits<long double>::denorm_min()), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BinaryIOExtended, DoublesRoundTripExactly) {
  std::mt19937_64 gen(20240611);
  std::uniform_int_distribution<uint64_t> bits;
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    double d;
    const uint64_t b = bits(gen);
    std::memcpy(&d, &b, sizeof d);
    if (std::isnan(d)) continue;
    ASSERT_EQ(static_cast<double>(DecodeExtended(encode(d).data())), d) << std::hexfloat << d;
    ++checked;
  }
  EXPECT_GT(checked, 19000);
  // Subnormal doubles are normal extended values.
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(static_cast<double>(DecodeExtended(encode(tiny).data())), tiny);
}

TEST(BinaryIOExtended, LongDoublesMatchTheHostX87Layout) {
  if constexpr (!kHostIsX87) GTEST_SKIP() << "host long double is not the x87 format";
  // On x86 the host layout is the file format, an independent oracle for the explicit conversion.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-16440, 16380);
  for (int i = 0; i < 20000; ++i) {
    const long double v = std::ldexp(static_cast<long double>(mant(gen)) + mant(gen) * 1e-17L, expo(gen));
    uint8_t host[sizeof(long double)] = {};
    std::memcpy(host, &v, sizeof v);
    const Bytes mine = encode(v);
    ASSERT_EQ(mine, Bytes(host, host + kExtendedSize)) << std::hexfloat << v;
    ASSERT_EQ(DecodeExtended(mine.data()), v);
  }
}

TEST(BinaryIOWriter, LittleEndianIntegersAndFloats) {
  std::string out;
  ByteWriter w(out);
  w.u8(0xAB).i32(-2).u32(0x12345678).f32(1.0f).f64(-2.0).u16(0xBEEF).boolean(true).boolean(false);
  const std::string expected("\xAB"
                             "\xFE\xFF\xFF\xFF"
                             "\x78\x56\x34\x12"
                             "\x00\x00\x80\x3F"
                             "\x00\x00\x00\x00\x00\x00\x00\xC0"
                             "\xEF\xBE"
                             "\x01\x00",
                             25);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(w.size(), 25u);

  ByteReader r(out);
  EXPECT_EQ(r.u8(), 0xAB);
  EXPECT_EQ(r.i32(), -2);
  EXPECT_EQ(r.u32(), 0x12345678u);
  EXPECT_EQ(r.f32(), 1.0f);
  EXPECT_EQ(r.f64(), -2.0);
  EXPECT_EQ(r.u16(), 0xBEEF);
  EXPECT_TRUE(r.boolean());
  EXPECT_FALSE(r.boolean());
  EXPECT_TRUE(r.atEnd());
}

TEST(BinaryIOWriter, CountedStringsAreCutAndPadded) {
  struct Case {
    std::string text;
    size_t n;
    std::string bytes;
    std::string readBack;
  };
  const std::vector<Case> cases = {
      {"AB", 4, std::string("\x02" "AB\0\0", 5), "AB"},
      {"ABCDEF", 4, std::string("\x04" "ABCD", 5), "ABCD"},
      {"", 3, std::string("\0\0\0\0", 4), ""},
      {".SSP", 4, std::string("\x04.SSP", 5), ".SSP"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> vec;
    ByteWriter w(vec);
    w.strN(c.text, c.n);
    EXPECT_EQ(std::string(vec.begin(), vec.end()), c.bytes);
    ByteReader r(vec);
    EXPECT_EQ(r.strN(c.n), c.readBack);
    EXPECT_TRUE(r.atEnd());
  }
  // The own buffer of a default writer.
  ByteWriter own;
  own.strN(std::string(300, 'x'), 255);
  EXPECT_EQ(own.bytes().size(), 256u);
  EXPECT_EQ(own.bytes()[0], 255);
}

// string[N] holds Windows-1252: one byte per character, cut at N characters, read back as UTF-8.
TEST(BinaryIOWriter, CountedStringsHoldOneBytePerCharacter) {
  struct Case {
    std::string text;
    size_t n;
    std::string bytes;
    std::string readBack;
  };
  const std::vector<Case> cases = {
      {"-5\u00B030'", 8, std::string("\x06-5\xB0" "30'\0\0", 9), "-5\u00B030'"},
      {"\u00C5ngstr\u00F6mgatan", 8, std::string("\x08\xC5ngstr\xF6m", 9), "\u00C5ngstr\u00F6m"},
      {"\u00B0\u00B0\u00B0\u00B0", 3, std::string("\x03\xB0\xB0\xB0", 4), "\u00B0\u00B0\u00B0"},
      {"\u20AC1", 4, std::string("\x02\x80" "1\0\0", 5), "\u20AC1"},
      {"\u65E5\u672C\u8A9E", 2, std::string("\x02??", 3), "??"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    ByteWriter w(out);
    w.strN(c.text, c.n);
    EXPECT_EQ(out, c.bytes);
    ByteReader r(out);
    EXPECT_EQ(r.strN(c.n), c.readBack);
  }
}

TEST(BinaryIOReader, CountedStringIgnoresBytesAfterTheTextAndCapsTheLength) {
  const std::string data("\x02XYgarbage\x09" "ABCDE", 16);
  ByteReader r(data);
  EXPECT_EQ(r.strN(9), "XY");
  EXPECT_EQ(r.pos(), 10u);
  EXPECT_EQ(r.strN(4), "ABCD"); // length byte 9 > 4: only the 4 characters of the field
  EXPECT_EQ(r.remaining(), 1u);
}

TEST(BinaryIOReader, ShortReadThrowsCode100AndKeepsPosition) {
  const std::string data("\x01\x02\x03", 3);
  ByteReader r(data);
  r.u8();
  try {
    r.u32();
    FAIL() << "no exception";
  } catch (const EInOutError &e) {
    EXPECT_EQ(e.code(), 100);
    EXPECT_STREQ(e.what(), "Read beyond end of file");
  }
  EXPECT_EQ(r.pos(), 1u);
  EXPECT_THROW(r.f80(), EReadError);
  EXPECT_THROW(r.strN(2), EReadError); // needs 3 bytes, 2 left
  EXPECT_THROW(r.skip(3), EReadError);
  EXPECT_THROW(r.seek(4), EReadError);
  EXPECT_EQ(r.u16(), 0x0302);
  EXPECT_THROW(r.u8(), EReadError);
}

} // namespace
} // namespace stelo
