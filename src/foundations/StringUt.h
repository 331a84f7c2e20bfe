// Text helpers: I/O error texts, number conversion, token parsers, the buffered line reader and the word wrapper.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stelo {

// The one exception that crosses units: a text that is not a number. Readers of files catch it and show
// their own message.
struct EConvertError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text that ends every file error message: 2 "File Not Found!", 3 "Path Not Found!",
// 4 "Too Many Open Files!", 5 "File Access Denied!", 100 "EOF!", 101 "Disk Full!", 106 "Invalid Input!",
// otherwise "IOResult = " and the code.
std::string IOErrorText(int code);

// The I/O result code for an errno value: ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4, EACCES/EPERM/EROFS 5,
// ENOSPC 101, any other errno as it is; 0 stays 0.
int IOResultFromErrno(int err);

// Number conversion with "." as the decimal separator whatever the locale; blanks around the number are
// accepted. StrToFloat takes an optional sign, digits with an optional fraction and an optional exponent;
// StrToInt an optional sign and decimal digits within 32 bits. Anything else, the empty text included,
// throws EConvertError "'<text>' is not a valid floating point value" / "... integer value".
long double StrToFloat(const std::string &text);
int StrToInt(const std::string &text);
bool IsFloat(const std::string &text);
bool IsInteger(const std::string &text);

// The text before the first delim (all of it when there is none); the token and the delim are removed.
std::string TakeToken(std::string &text, char delim);

// Skips leading blanks and skipChar characters; the next character opens the token, which runs to the
// next occurrence of that character (or the end). The opening character, the token, the closing
// character and one separator after it are removed. "'ab cd', x" gives "ab cd" and leaves "x".
std::string TakeEnclosed(std::string &text, char skipChar);

// Skip leading blanks and delim characters, convert the text up to the next delim (or the end) and
// remove it together with the delim. A conversion failure throws EConvertError and leaves the
// number in the text.
long double TakeFloat(std::string &text, char delim);
int TakeInt(std::string &text, char delim);

// Version strings agree to two decimals: each is cut two characters after its first "." (a text without
// "." keeps its first two characters). "1.500" matches "1.50" but not "1.51".
bool VersionsMatch(const std::string &a, const std::string &b);

// Text in files is held in one 8-bit encoding, Windows-1252, one byte per character, so that the fixed
// columns of records and text lines stay in place; the program holds text as UTF-8. Every reader and
// writer of a file converts through these two.
// UTF-8 to Windows-1252: one byte per character; a character the code page lacks becomes "?"; a byte that
// does not belong to a well-formed UTF-8 sequence is taken as a Windows-1252 byte as it stands.
std::string Utf8ToWin1252(std::string_view text);
// Windows-1252 to UTF-8. The five bytes the code page leaves unassigned (81, 8D, 8F, 90, 9D hex) become the
// control characters of the same number, so every byte survives a round trip.
std::string Win1252ToUtf8(std::string_view text);
// The number of characters of a UTF-8 text (a stray byte counts as one character, as in Utf8ToWin1252).
size_t Utf8Length(std::string_view text);
// The first n characters of a UTF-8 text; a character is never split.
std::string Utf8Left(std::string_view text, size_t n);

// Blanks (only " ") removed from the start, the end, or both ends.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);
// Padded with `fill` in front of (PadLeft) or after (PadRight) the text to `width` bytes; a longer text
// is returned whole.
std::string PadLeft(std::string text, size_t width, char fill = ' ');
std::string PadRight(std::string text, size_t width, char fill = ' ');
// ASCII letters upper-cased; other bytes as they are.
std::string UpperText(std::string text);

// Reads a large text file line by line through one fixed buffer:
//   if (reader.Open(name, '\n', 2048)) do { line = reader.ReadLine(); ... } while (!reader.NoMoreLines());
// A line that does not end in the block where it starts is completed from the next block only, so lines
// longer than one buffer come out cut in pieces. Only the delimiter is removed (a CR before a LF stays).
class FunkyTxtObj {
public:
  FunkyTxtObj() = default;
  FunkyTxtObj(const FunkyTxtObj &) = delete;
  FunkyTxtObj &operator=(const FunkyTxtObj &) = delete;
  ~FunkyTxtObj() { Close(); }

  // Opens the file (a program path) and reads the first block. False when it cannot be opened
  // (ioResult() tells why) or when it is empty.
  bool Open(const std::string &name, char delimiter, int bufferSize);
  std::string ReadLine();
  void Close();

  bool NoMoreLines() const { return noMoreLines_; }
  int ioResult() const { return ioResult_; }
  const std::string &fileName() const { return fileName_; }

private:
  void readBlock();

  std::string fileName_;
  char delimiter_ = '\n';
  int bufSize_ = 0;
  std::vector<char> buffer_; // bufSize_ + 1 bytes, a zero byte after the bytes read
  size_t bufLen_ = 0;        // bytes read into the buffer
  size_t pos_ = 0;           // read position
  std::FILE *file_ = nullptr;
  int ioResult_ = 0;
  bool fileEnd_ = false;
  bool noMoreLines_ = false;
};

// Word wrapping for text windows:
//   wrapper.Init(text, 72); while (!wrapper.Done()) out.push_back(wrapper.NextLine());
// A line is broken at the last blank among its first `width` characters; the blank is dropped, and when
// it was the width-th character, so are the blanks after it. A word longer than the line is cut at the
// width.
class PlainBrownWrapper {
public:
  void Init(const std::string &text, int width);
  std::string NextLine();
  bool Done() const { return done_; }
  const std::string &Line() const { return line_; }

private:
  bool done_ = true;
  std::string rest_;   // text not yet returned
  std::string line_;   // the last line returned
  size_t breakPos_ = 0;
  size_t length_ = 0;  // length of rest_
  int16_t width_ = 0;
};

} // namespace stelo
