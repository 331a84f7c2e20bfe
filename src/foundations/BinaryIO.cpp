// Little-endian byte reader and writer for the binary files, with explicit 80-bit extended conversion.
#include "foundations/BinaryIO.h"

#include "foundations/StringUt.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace stelo {

namespace {
constexpr int kExpBias = 16383;
constexpr int kExpMax = 0x7FFF;
constexpr uint64_t kIntegerBit = 0x8000000000000000ull;
} // namespace

void EncodeExtended(long double value, uint8_t out[kExtendedSize]) {
  uint64_t sig = 0;
  int exp = 0;
  const bool negative = std::signbit(value);
  if (std::isnan(value)) {
    exp = kExpMax;
    sig = 0xC000000000000000ull; // quiet NaN
  } else if (std::isinf(value)) {
    exp = kExpMax;
    sig = kIntegerBit;
  } else if (value != 0.0L) {
    int e = 0;
    const long double m = std::frexp(std::fabs(value), &e); // |value| = m * 2^e, 0.5 <= m < 1
    exp = e - 1 + kExpBias;
    if (exp >= kExpMax) { // beyond the extended range: infinity
      exp = kExpMax;
      sig = kIntegerBit;
    } else if (exp <= 0) { // denormal: value = sig * 2^(1 - bias - 63)
      sig = static_cast<uint64_t>(std::ldexp(m, e + kExpBias - 1 + 63));
      exp = 0;
    } else {
      sig = static_cast<uint64_t>(std::ldexp(m, 64));
    }
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(sig >> (8 * i));
  const uint16_t top = static_cast<uint16_t>((negative ? 0x8000 : 0) | exp);
  out[8] = static_cast<uint8_t>(top & 0xFF);
  out[9] = static_cast<uint8_t>(top >> 8);
}

long double DecodeExtended(const uint8_t in[kExtendedSize]) {
  uint64_t sig = 0;
  for (int i = 0; i < 8; ++i) sig |= static_cast<uint64_t>(in[i]) << (8 * i);
  const uint16_t top = static_cast<uint16_t>(in[8] | (in[9] << 8));
  const bool negative = (top & 0x8000) != 0;
  const int exp = top & kExpMax;
  long double v;
  if (exp == kExpMax) {
    v = (sig & ~kIntegerBit) == 0 ? HUGE_VALL : NAN;
  } else if (exp == 0) {
    v = std::ldexp(static_cast<long double>(sig), 1 - kExpBias - 63);
  } else {
    v = std::ldexp(static_cast<long double>(sig), exp - kExpBias - 63);
  }
  return negative ? -v : v;
}

// ---- ByteWriter ----

ByteWriter &ByteWriter::raw(const void *data, size_t n) {
  const auto *p = static_cast<const uint8_t *>(data);
  if (vec_)
    vec_->insert(vec_->end(), p, p + n);
  else
    str_->append(reinterpret_cast<const char *>(p), n);
  return *this;
}

ByteWriter &ByteWriter::zeros(size_t n) {
  if (vec_)
    vec_->insert(vec_->end(), n, 0);
  else
    str_->append(n, '\0');
  return *this;
}

ByteWriter &ByteWriter::u8(uint8_t v) { return raw(&v, 1); }

ByteWriter &ByteWriter::u16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  return raw(b, 2);
}

ByteWriter &ByteWriter::u32(uint32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return raw(b, 4);
}

ByteWriter &ByteWriter::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }

ByteWriter &ByteWriter::f64(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  return raw(b, 8);
}

ByteWriter &ByteWriter::f80(long double v) {
  uint8_t b[kExtendedSize];
  EncodeExtended(v, b);
  return raw(b, kExtendedSize);
}

ByteWriter &ByteWriter::strN(std::string_view text, size_t n) {
  const std::string bytes = Utf8ToWin1252(text);
  const size_t len = std::min({bytes.size(), n, size_t{255}});
  u8(static_cast<uint8_t>(len));
  raw(bytes.data(), len);
  return zeros(n - len);
}

// ---- ByteReader ----

const uint8_t *ByteReader::take(size_t n) {
  if (n > remaining()) throw EReadError();
  const uint8_t *p = data_.data() + pos_;
  pos_ += n;
  return p;
}

uint8_t ByteReader::u8() { return *take(1); }

uint16_t ByteReader::u16() {
  const uint8_t *p = take(2);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ByteReader::u32() {
  const uint8_t *p = take(4);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

float ByteReader::f32() { return std::bit_cast<float>(u32()); }

double ByteReader::f64() {
  const uint8_t *p = take(8);
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return std::bit_cast<double>(v);
}

long double ByteReader::f80() { return DecodeExtended(take(kExtendedSize)); }

std::string ByteReader::strN(size_t n) {
  const uint8_t *p = take(n + 1);
  const size_t len = std::min<size_t>(p[0], n);
  return Win1252ToUtf8(std::string_view(reinterpret_cast<const char *>(p + 1), len));
}

void ByteReader::raw(void *out, size_t n) {
  const uint8_t *p = take(n);
  if (n) std::memcpy(out, p, n);
}

void ByteReader::skip(size_t n) { take(n); }

void ByteReader::seek(size_t pos) {
  if (pos > data_.size()) throw EReadError();
  pos_ = pos;
}

} // namespace stelo
