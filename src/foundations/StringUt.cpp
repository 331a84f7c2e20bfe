#include "foundations/StringUt.h"

#include "foundations/PathUt.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

namespace stelo {

std::string IOErrorText(int code) {
  switch (code) {
  case 2: return "File Not Found!";
  case 3: return "Path Not Found!";
  case 4: return "Too Many Open Files!";
  case 5: return "File Access Denied!";
  case 100: return "EOF!";
  case 101: return "Disk Full!";
  case 106: return "Invalid Input!";
  default: return "IOResult = " + std::to_string(code);
  }
}

int IOResultFromErrno(int err) {
  switch (err) {
  case ENOENT: return 2;
  case ENOTDIR: return 3;
  case EMFILE:
  case ENFILE: return 4;
  case EACCES:
  case EPERM:
  case EROFS: return 5;
  case ENOSPC: return 101;
  default: return err;
  }
}

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text without white space around it.
std::string trimmed(const std::string &text) {
  size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Skips digits from i; returns how many there were.
size_t skipDigits(const std::string &s, size_t &i) {
  size_t start = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  return i - start;
}

[[noreturn]] void notValid(const std::string &text, const char *what) {
  throw EConvertError("'" + text + "' is not a valid " + what + " value");
}

} // namespace

long double StrToFloat(const std::string &text) {
  std::string s = trimmed(text);
  // [sign] digits [. digits] [e [sign] digits], with at least one digit in the mantissa.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = skipDigits(s, i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    digits += skipDigits(s, i);
  }
  bool ok = digits > 0;
  if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    ok = skipDigits(s, i) > 0;
  }
  ok = ok && i == s.size();
  long double value = 0;
  if (ok) {
    const char *begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
    ok = ec == std::errc() && end == s.data() + s.size();
  }
  if (!ok) notValid(text, "floating point");
  return value;
}

int StrToInt(const std::string &text) {
  std::string s = trimmed(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool ok = skipDigits(s, i) > 0 && i == s.size();
  long long value = 0;
  if (ok) {
    const char *begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
    ok = ec == std::errc() && end == s.data() + s.size() && value >= std::numeric_limits<int>::min() &&
         value <= std::numeric_limits<int>::max();
  }
  if (!ok) notValid(text, "integer");
  return static_cast<int>(value);
}

bool IsFloat(const std::string &text) {
  try {
    StrToFloat(text);
    return true;
  } catch (const EConvertError &) {
    return false;
  }
}

bool IsInteger(const std::string &text) {
  try {
    StrToInt(text);
    return true;
  } catch (const EConvertError &) {
    return false;
  }
}

std::string TakeToken(std::string &text, char delim) {
  size_t pos = text.find(delim);
  if (pos == std::string::npos) {
    std::string token;
    token.swap(text);
    return token;
  }
  std::string token = text.substr(0, pos);
  text.erase(0, pos + 1);
  return token;
}

std::string TakeEnclosed(std::string &text, char skipChar) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == skipChar)) ++start;
  text.erase(0, start);
  if (text.empty()) return {};
  char quote = text[0];
  size_t close = text.find(quote, 1);
  if (close == std::string::npos) close = text.size();
  std::string token = text.substr(1, close - 1);
  text.erase(0, std::min(text.size(), close + 2));
  return token;
}

namespace {

// Skips blanks and delimiters, then returns the text up to the next delimiter (not yet removed).
std::string numberField(std::string &text, char delim, size_t &fieldEnd) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == delim)) ++start;
  text.erase(0, start);
  fieldEnd = text.find(delim);
  return text.substr(0, fieldEnd);
}

void removeField(std::string &text, size_t fieldEnd) {
  if (fieldEnd == std::string::npos)
    text.clear();
  else
    text.erase(0, fieldEnd + 1);
}

} // namespace

long double TakeFloat(std::string &text, char delim) {
  size_t end;
  long double value = StrToFloat(numberField(text, delim, end));
  removeField(text, end);
  return value;
}

int TakeInt(std::string &text, char delim) {
  size_t end;
  int value = StrToInt(numberField(text, delim, end));
  removeField(text, end);
  return value;
}

bool VersionsMatch(const std::string &a, const std::string &b) {
  auto cut = [](const std::string &v) {
    size_t dot = v.find('.');
    return dot == std::string::npos ? v.substr(0, 2) : v.substr(0, dot + 3);
  };
  return cut(a) == cut(b);
}

// ---- Windows-1252 and UTF-8 ----

namespace {

// Unicode code points of the bytes 80..9F hex in Windows-1252; the unassigned bytes keep their own number.
constexpr char32_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t Win1252CodePoint(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kWin1252High[b - 0x80] : b; }

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int Win1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kWin1252High[i] == cp) return 0x80 + i;
  return -1;
}

// The well-formed UTF-8 sequence at text[i]: its length and code point; length 0 when the byte does not
// start one (a stray continuation byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
size_t Utf8Sequence(std::string_view text, size_t i, char32_t &cp) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t extra;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + extra >= text.size()) return 0; // cut short
  for (size_t k = 1; k <= extra; ++k) {
    const auto d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

void AppendUtf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

} // namespace

std::string Utf8ToWin1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    const size_t n = Utf8Sequence(text, i, cp);
    if (n == 0) { // not UTF-8: the byte as it stands
      out += text[i++];
      continue;
    }
    const int b = Win1252Byte(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
    i += n;
  }
  return out;
}

std::string Win1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) AppendUtf8(out, Win1252CodePoint(static_cast<unsigned char>(c)));
  return out;
}

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    char32_t cp;
    const size_t n = Utf8Sequence(text, i, cp);
    i += n == 0 ? 1 : n;
  }
  return count;
}

std::string Utf8Left(std::string_view text, size_t n) {
  size_t i = 0;
  for (size_t count = 0; count < n && i < text.size(); ++count) {
    char32_t cp;
    const size_t len = Utf8Sequence(text, i, cp);
    i += len == 0 ? 1 : len;
  }
  return std::string(text.substr(0, i));
}

// ---- FunkyTxtObj ----

bool FunkyTxtObj::Open(const std::string &name, char delimiter, int bufferSize) {
  Close();
  fileName_ = name;
  delimiter_ = delimiter;
  bufSize_ = bufferSize > 0 ? bufferSize : 1;
  ioResult_ = 0;
  fileEnd_ = false;
  noMoreLines_ = false;
  file_ = std::fopen(NativePath(name).c_str(), "rb");
  if (!file_) {
    ioResult_ = IOResultFromErrno(errno);
    noMoreLines_ = true;
    return false;
  }
  buffer_.assign(static_cast<size_t>(bufSize_) + 1, '\0');
  readBlock();
  if (buffer_[0] == '\0') noMoreLines_ = true;
  return buffer_[0] != '\0';
}

// Reads the next block to the start of the buffer; a short block or the end of the file marks the file end.
void FunkyTxtObj::readBlock() {
  bufLen_ = std::fread(buffer_.data(), 1, static_cast<size_t>(bufSize_), file_);
  buffer_[bufLen_] = '\0';
  pos_ = 0;
  if (bufLen_ < static_cast<size_t>(bufSize_)) {
    fileEnd_ = true;
  } else {
    int c = std::fgetc(file_); // a full block may have been the last one
    if (c == EOF)
      fileEnd_ = true;
    else
      std::ungetc(c, file_);
  }
}

std::string FunkyTxtObj::ReadLine() {
  if (!file_ || buffer_.empty()) {
    noMoreLines_ = true;
    return {};
  }
  const char *buf = buffer_.data();
  std::string line;
  const void *hit = std::memchr(buf + pos_, delimiter_, bufLen_ - pos_);
  if (hit) {
    size_t at = static_cast<const char *>(hit) - buf;
    line.assign(buf + pos_, at - pos_);
    pos_ = at + 1;
  } else {
    line.assign(buf + pos_, bufLen_ - pos_);
    pos_ = bufLen_;
    if (!fileEnd_) {
      readBlock();
      hit = std::memchr(buf, delimiter_, bufLen_);
      size_t at = hit ? static_cast<const char *>(hit) - buf : bufLen_;
      line.append(buf, at);
      pos_ = hit ? at + 1 : bufLen_;
    }
  }
  if (pos_ >= bufLen_) {
    if (fileEnd_) {
      noMoreLines_ = true;
    } else {
      readBlock();
      noMoreLines_ = bufLen_ == 0;
    }
  }
  return line;
}

void FunkyTxtObj::Close() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  bufLen_ = pos_ = 0;
}

// ---- PlainBrownWrapper ----

void PlainBrownWrapper::Init(const std::string &text, int width) {
  rest_ = text;
  length_ = rest_.size();
  width_ = static_cast<int16_t>(width > 0 ? width : 1);
  line_.clear();
  breakPos_ = 0;
  done_ = false;
}

std::string PlainBrownWrapper::NextLine() {
  size_t width = static_cast<size_t>(width_);
  if (length_ > width) {
    // breakPos_ counts from 1: the last blank among the first `width` characters.
    breakPos_ = width;
    while (breakPos_ > 0 && rest_[breakPos_ - 1] != ' ') --breakPos_;
    size_t drop; // characters removed from the rest
    if (breakPos_ == 0) {
      line_ = rest_.substr(0, width);
      drop = width;
    } else {
      line_ = rest_.substr(0, breakPos_ - 1);
      drop = breakPos_;
    }
    if (breakPos_ == width || breakPos_ == 0)
      while (drop < length_ && rest_[drop] == ' ') ++drop;
    rest_.erase(0, drop);
    length_ = rest_.size();
  } else {
    line_ = rest_;
    rest_.clear();
    length_ = 0;
    done_ = true;
  }
  return line_;
}


std::string TrimLeft(std::string_view text) {
  const size_t a = text.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(text.substr(a));
}

std::string TrimRight(std::string_view text) {
  const size_t b = text.find_last_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(text.substr(0, b + 1));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string PadLeft(std::string text, size_t width, char fill) {
  if (text.size() < width) text.insert(0, width - text.size(), fill);
  return text;
}

std::string PadRight(std::string text, size_t width, char fill) {
  if (text.size() < width) text.append(width - text.size(), fill);
  return text;
}

std::string UpperText(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

} // namespace stelo
