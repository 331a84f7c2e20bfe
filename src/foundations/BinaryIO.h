// Little-endian byte reader and writer for the binary files, with explicit 80-bit extended conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stelo {

// An input/output failure with its I/O result code (100 = read past the end, 101 = disk full, ...).
class EInOutError : public std::runtime_error {
public:
  EInOutError(int code, const std::string &message) : std::runtime_error(message), ErrorCode(code) {}
  int code() const { return ErrorCode; }
  int ErrorCode;
};

// A read past the end of the data (I/O result 100).
class EReadError : public EInOutError {
public:
  static constexpr int kCode = 100;
  static constexpr const char *kText = "Read beyond end of file";
  EReadError() : EInOutError(kCode, kText) {}
  explicit EReadError(const std::string &message) : EInOutError(kCode, message) {}
};

inline constexpr int kExtendedSize = 10;

// 80-bit x87 extended: sign bit, 15-bit exponent biased by 16383, 64-bit significand with
// explicit integer bit, little-endian. Independent of the host's long double layout.
void EncodeExtended(long double value, uint8_t out[kExtendedSize]);
long double DecodeExtended(const uint8_t in[kExtendedSize]);

// Appends little-endian values to a byte buffer: its own, or a std::string / std::vector given to it.
class ByteWriter {
public:
  ByteWriter() : vec_(&own_) {}
  explicit ByteWriter(std::vector<uint8_t> &out) : vec_(&out) {}
  explicit ByteWriter(std::string &out) : str_(&out) {}
  ByteWriter(const ByteWriter &) = delete;
  ByteWriter &operator=(const ByteWriter &) = delete;

  ByteWriter &u8(uint8_t v);
  ByteWriter &boolean(bool v) { return u8(v ? 1 : 0); }
  ByteWriter &i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
  ByteWriter &u16(uint16_t v);
  ByteWriter &i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  ByteWriter &u32(uint32_t v);
  ByteWriter &f32(float v);
  ByteWriter &f64(double v);
  ByteWriter &f80(long double v);
  // string[N]: one length byte, then N bytes. The UTF-8 text is written in Windows-1252 (one byte per
  // character, see Utf8ToWin1252) and cut to N characters; the rest is zero.
  ByteWriter &strN(std::string_view text, size_t n);
  ByteWriter &raw(const void *data, size_t n);
  ByteWriter &zeros(size_t n);

  size_t size() const { return vec_ ? vec_->size() : str_->size(); }
  // The writer's own buffer (empty when writing into a caller's buffer).
  const std::vector<uint8_t> &bytes() const { return own_; }

private:
  std::vector<uint8_t> own_;
  std::vector<uint8_t> *vec_ = nullptr;
  std::string *str_ = nullptr;
};

// Reads little-endian values from a byte span, keeping a position; a read past the end
// throws EReadError and leaves the position unchanged.
class ByteReader {
public:
  ByteReader(const uint8_t *data, size_t size) : data_(data, size) {}
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
  explicit ByteReader(std::string_view data)
      : data_(reinterpret_cast<const uint8_t *>(data.data()), data.size()) {}
  explicit ByteReader(const std::vector<uint8_t> &data) : data_(data.data(), data.size()) {}

  uint8_t u8();
  bool boolean() { return u8() != 0; }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint16_t u16();
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint32_t u32();
  float f32();
  double f64();
  long double f80();
  // string[N]: the length byte (capped at N) and N bytes; bytes after the counted characters are ignored.
  // The Windows-1252 characters come back as UTF-8.
  std::string strN(size_t n);
  void raw(void *out, size_t n);
  void skip(size_t n);

  size_t pos() const { return pos_; }
  void seek(size_t pos);
  size_t size() const { return data_.size(); }
  size_t remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ >= data_.size(); }

private:
  const uint8_t *take(size_t n);
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

} // namespace stelo
