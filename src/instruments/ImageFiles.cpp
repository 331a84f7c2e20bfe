// The cameras' image files: the FITS file a student saves (with its celestial coordinate system) and the 8-bit palette display file.
#include "instruments/ImageFiles.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>
#include <algorithm>

#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "ui/Prompter.h"

namespace stelo {

// Sizes are multiplied in size_t so a large w times h cannot overflow int. Width and height are
// set only after the allocation succeeds, so they always agree with pixels; on bad_alloc the image
// is left empty at 0 by 0 and false is returned.
bool ImgArrayObj::Allocate(int w, int h) {
  try {
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
  } catch (const std::bad_alloc &) {
    pixels.clear();
    width = height = 0;
    return false;
  }
  width = w;
  height = h;
  return true;
}

// ---------------------------------------------------------------------------------------------
// FITS header

namespace {

// FITS keywords fill columns 1 to 8: a longer name is cut to eight characters and a shorter one
// padded with spaces.
std::string Keyword8(const std::string &keyword) { return PadRight(keyword.substr(0, 8), 8); }

// Every card is exactly kCard characters, cut when longer and padded with spaces when shorter, so
// cards can be copied into the header at i times kCard.
std::string Card80(std::string card) {
  if (card.size() > FITSFileObj::kCard) card.resize(FITSFileObj::kCard);
  return PadRight(std::move(card), FITSFileObj::kCard);
}

// FITS texts hold printable ASCII only; a quote is written twice.
std::string FitsText(const std::string &utf8, size_t maxChars) {
  // The text is converted to Windows-1252 first so each character is one byte. A quote needs two
  // slots; when only one is left, the quote is dropped rather than split. For example, with
  // maxChars 3, "ab'" gives "ab".
  std::string out;
  for (unsigned char c : Utf8ToWin1252(utf8)) {
    if (out.size() >= maxChars) break;
    if (c < 32 || c > 126) c = '?';
    if (c == '\'') {
      if (out.size() + 2 > maxChars) break;
      out += "''";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

} // namespace

// The 20 spaces after "=" put T or F in column 30, the fixed-format place for a value. The
// trailing " /" is an empty comment.
std::string FITSFileObj::LogicalCard(const std::string &keyword, bool value) {
  return Card80(Keyword8(keyword) + "=" + std::string(20, ' ') + (value ? "T" : "F") + " /");
}

// The value plus " /" is right-aligned in 23 characters, so the value ends in column 30 just like
// the logical cards.
std::string FITSFileObj::NumberCard(const std::string &keyword, const std::string &value) {
  return Card80(Keyword8(keyword) + "=" + PadLeft(value + " /", 23));
}

std::string FITSFileObj::TextCard(const std::string &keyword, const std::string &text) {
  // "= '" and the closing quote leave 68 characters for the text; the empty comment only when it fits.
  const std::string t = PadRight(FitsText(text, 68), 8);
  // Text shorter than eight characters is padded to eight, the FITS minimum string length. The
  // quoted field is padded to 22 characters, so a short text's card reaches column 30 before the
  // comment slash.
  std::string card = Keyword8(keyword) + PadRight("= '" + t + "'", 22);
  if (card.size() + 2 <= kCard) card += " /";
  return Card80(card);
}

// A keyword with a blank rest of card, used here for END.
std::string FITSFileObj::KeywordCard(const std::string &keyword) { return Card80(Keyword8(keyword)); }

// %G drops trailing zeros and may print a whole number such as 512 as "512", which a reader would
// take as an integer. Appending ".0" gives "512.0", so the value stays real; "1.5E-05" already has
// an E and is left as it is.
std::string FITSFileObj::RealText(double value, int significant) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*G", significant, value);
  std::string s = buf;
  if (s.find_first_of(".E") == std::string::npos) s += ".0";
  return s;
}

// FITS requires SIMPLE, BITPIX, NAXIS, NAXIS1 and NAXIS2 first and in this order, and END last.
// BITPIX -32 declares the 32-bit IEEE floats that Encode and WriteFile write. NAXIS1 is the width,
// the axis that varies fastest in pixels.
std::vector<std::string> FITSFileObj::HeaderCards(const FITSHeaderValues &v) {
  std::vector<std::string> cards;
  cards.push_back(LogicalCard("SIMPLE", true));
  cards.push_back(NumberCard("BITPIX", "-32"));
  cards.push_back(NumberCard("NAXIS", "2"));
  cards.push_back(NumberCard("NAXIS1", std::to_string(v.width)));
  cards.push_back(NumberCard("NAXIS2", std::to_string(v.height)));
  cards.push_back(TextCard("OBJECT", v.object));
  cards.push_back(TextCard("ORIGIN", "KEPO Simulation"));
  cards.push_back(TextCard("DATE", v.date));
  cards.push_back(TextCard("FILTER", v.filter));
  cards.push_back(TextCard("RA", v.ra));
  cards.push_back(TextCard("DEC", v.dec));
  cards.push_back(NumberCard("EPOCH", "2000.0"));
  cards.push_back(TextCard("OBSERVAT", v.observat));
  cards.push_back(TextCard("TELESCOP", v.telescop));
  cards.push_back(TextCard("INSTRUME", v.instrume));
  cards.push_back(TextCard("DETECTOR", v.detector));
  cards.push_back(TextCard("OBSERVER", v.observer));
  cards.push_back(NumberCard("EXP", std::to_string(v.exposure)));
  cards.push_back(TextCard("DATE-OBS", v.dateObs));
  cards.push_back(NumberCard("GAIN", RealText(v.gain, 6)));
  // The celestial coordinate system: FK5 J2000.0, gnomonic projection about the pointing.
  cards.push_back(TextCard("RADESYS", "FK5"));
  cards.push_back(NumberCard("EQUINOX", "2000.0"));
  cards.push_back(TextCard("CTYPE1", "RA---TAN"));
  cards.push_back(TextCard("CTYPE2", "DEC--TAN"));
  cards.push_back(TextCard("CUNIT1", "deg"));
  cards.push_back(TextCard("CUNIT2", "deg"));
  cards.push_back(NumberCard("CRVAL1", RealText(v.crval1)));
  cards.push_back(NumberCard("CRVAL2", RealText(v.crval2)));
  cards.push_back(NumberCard("CRPIX1", RealText(v.crpix1)));
  cards.push_back(NumberCard("CRPIX2", RealText(v.crpix2)));
  // Fourteen significant digits keep the small degrees-per-pixel values of the CD matrix precise.
  cards.push_back(NumberCard("CD1_1", RealText(v.cd[0], 14)));
  cards.push_back(NumberCard("CD1_2", RealText(v.cd[1], 14)));
  cards.push_back(NumberCard("CD2_1", RealText(v.cd[2], 14)));
  cards.push_back(NumberCard("CD2_2", RealText(v.cd[3], 14)));
  cards.push_back(KeywordCard("END"));
  return cards;
}

// The whole file is built in memory. The header and the data are each rounded up to whole kBlock
// blocks; header padding is spaces and data padding stays zero from the string's initial fill. A 3
// by 3 image's 36 data bytes take one full block.
std::string FITSFileObj::Encode(const FITSHeaderValues &values, const ImgArrayObj &image) {
  const auto cards = HeaderCards(values);
  const size_t headerBytes = (cards.size() * kCard + kBlock - 1) / kBlock * kBlock;
  const size_t n = image.pixels.size();
  const size_t dataBytes = (n * 4 + kBlock - 1) / kBlock * kBlock;
  std::string out(headerBytes + dataBytes, '\0');
  std::memset(out.data(), ' ', headerBytes);
  for (size_t i = 0; i < cards.size(); ++i) std::memcpy(out.data() + i * kCard, cards[i].data(), kCard);
  // Big-endian IEEE singles.
  char *d = out.data() + headerBytes;
  for (size_t i = 0; i < n; ++i) {
    // FITS stores big-endian values, so on a little-endian host each float's bit pattern is
    // byte-swapped before copying.
    uint32_t u = std::bit_cast<uint32_t>(image.pixels[i]);
    if constexpr (std::endian::native == std::endian::little) u = __builtin_bswap32(u);
    std::memcpy(d + 4 * i, &u, 4);
  }
  return out;
}

// The bytes are the same as Encode's, but they are written in chunks without building the whole
// file. Save treats a non-zero result as an error, and the lambda returns false on any short
// write.
int FITSFileObj::WriteFile(const std::string &path, const FITSHeaderValues &values, const ImgArrayObj &image) {
  // Streamed through one reused buffer: the header block(s), then the pixels block by block.
  return WriteFileAtomicallyWith(path, [&](std::FILE *f) {
    const auto cards = HeaderCards(values);
    std::string header((cards.size() * kCard + kBlock - 1) / kBlock * kBlock, ' ');
    for (size_t i = 0; i < cards.size(); ++i) std::memcpy(header.data() + i * kCard, cards[i].data(), kCard);
    if (std::fwrite(header.data(), 1, header.size(), f) != header.size()) return false;
    // The thread_local buffer is allocated once per thread and reused across calls. Each chunk m
    // is at most kValues, so it always fits.
    constexpr size_t kValues = 16 * kBlock / 4; // 16 blocks per write
    thread_local std::vector<uint32_t> buf(kValues);
    const size_t n = image.pixels.size();
    for (size_t p0 = 0; p0 < n; p0 += kValues) {
      const size_t m = std::min(kValues, n - p0);
      for (size_t k = 0; k < m; ++k) {
        uint32_t u = std::bit_cast<uint32_t>(image.pixels[p0 + k]);
        if constexpr (std::endian::native == std::endian::little) u = __builtin_bswap32(u);
        buf[k] = u;
      }
      if (std::fwrite(buf.data(), 4, m, f) != m) return false;
    }
    // These are the zero bytes that complete the last block. The outer modulo makes the count 0
    // when the data already ends on a block boundary, where it would otherwise add a whole empty
    // block.
    const size_t pad = (kBlock - (n * 4) % kBlock) % kBlock;
    static const char zeros[kBlock] = {};
    return std::fwrite(zeros, 1, pad, f) == pad;
  });
}

// The name starts from the last saved file, or from baseName with "-01.FIT". While that name
// exists, the two characters before the last dot are stepped as a number, so "M31-01.FIT" becomes
// "M31-02.FIT". A name with fewer than two characters before its dot is returned unchanged, and
// guard bounds the loop.
std::string FITSFileObj::ProposedName(const std::string &userDir, const std::string &baseName) const {
  const std::string dir = Directory.empty() ? userDir : Directory;
  std::string name = FileName;
  if (name.empty()) name = Utf8Left(baseName + "-01.FIT", 31);
  for (int guard = 0; guard < 100 && FileExists(dir + name); ++guard) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < 2) break;
    const std::string digits = name.substr(dot - 2, 2);
    int k = (std::isdigit(static_cast<unsigned char>(digits[0])) && std::isdigit(static_cast<unsigned char>(digits[1])))
                ? std::stoi(digits)
                : 0;
    // Beyond 99 the name keeps 99: the save dialog's overwrite question decides.
    if (k >= 99) break;
    ++k;
    name.replace(dot - 2, 2, (k < 10 ? "0" : "") + std::to_string(k));
  }
  return name;
}

// The dialog repeats until the student picks a new name or agrees to overwrite, reopening at the
// rejected name; a cancel returns false without writing. Directory and FileName are kept before
// the write, so the next proposal starts from them even if it fails. LastPath is set only on
// success.
bool FITSFileObj::Save(const ImgArrayObj &image, const FITSHeaderValues &values, Prompter &prompter,
                       const std::string &userDir, const std::string &baseName) {
  const std::string dir = Directory.empty() ? userDir : Directory;
  std::string start = dir + ProposedName(userDir, baseName);
  std::string path;
  for (;;) {
    auto chosen = prompter.chooseSaveFile(SaveCaption, start, Filter);
    if (!chosen) return false;
    path = *chosen;
    if (ExtractFileExt(path).empty()) path += ".FIT";
    // The name is upper-cased as the students' lab machines show it; the directory keeps its case, since
    // this file system tells names of different case apart.
    path = ExtractFileDir(path) + UpperText(ExtractFileName(path));
    if (!FileExists(path)) break;
    if (prompter.ask("Replace Existing File?", ExtractFileName(path) + " Already Exists!\r\n\r\nDo You Want to Overwrite It?",
                     Icon::Question, Buttons::YesNo) == Answer::Yes)
      break;
    start = path;
  }
  Directory = ExtractFileDir(path);
  FileName = ExtractFileName(path);
  const int code = WriteFile(path, values, image);
  if (code != 0) {
    prompter.tell("FITS File Error!",
                  "Unable to Open FITS File!\r\n\r\nFile Name: " + FileName + "\r\nIOResult = " + std::to_string(code),
                  Icon::Stop);
    return false;
  }
  LastPath = path;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Display file

BMPFileObj::~BMPFileObj() {
  CloseFile();
  // The display file is deleted when the object goes away. Path is empty after a failed Begin, so
  // nothing is removed then. The error_code overload keeps the destructor from throwing.
  if (!Path.empty()) {
    std::error_code ec;
    std::filesystem::remove(NativePath(Path), ec);
  }
}

// CloseFile can be called repeatedly or with no open file, and it marks the object Closed either
// way.
void BMPFileObj::CloseFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  Closed = true;
}

// This is the 14-byte BMP file header (size and reserved fields left 0), then the 40-byte info
// header: 1 plane, 8 bits, uncompressed, 256 colours. Palette entries are blue, green, red and a
// zero byte, with the same grey in all three. Together these are 1078 bytes, after which
// kPixelOffset must point.
std::string BMPFileObj::HeaderBytes(int width, int height, const std::array<uint8_t, 256> &palette) {
  std::string out;
  auto u16 = [&](uint16_t v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8); };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out += "BM";
  u32(0);
  u16(0);
  u16(0);
  u32(kPixelOffset);
  u32(40);
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(-height)); // rows stored top row first
  u16(1);
  u16(8);
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  u32(256);
  u32(0);
  for (uint8_t g : palette) {
    out += static_cast<char>(g), out += static_cast<char>(g), out += static_cast<char>(g), out += '\0';
  }
  return out;
}

bool BMPFileObj::Begin(const std::string &userDir, const std::string &title, int width, int height,
                       const std::array<uint8_t, 256> &palette, Prompter &prompter) {
  CloseFile();
  // The title's last four characters are dropped when the title is longer than four.
  const std::string stem = title.size() > 4 ? title.substr(0, title.size() - 4) : title;
  Path = userDir + stem + ".BMP";
  width_ = width;
  height_ = height;
  palette_ = palette;
  // BMP rows are padded to a multiple of 4 bytes; a width of 101 gives 104.
  RowLength = (width + 3) / 4 * 4;
  PixelBytes = static_cast<size_t>(height) * RowLength;
  Written = 0;
  FileHeaderWritten = InfoWritten = false;
  file_ = std::fopen(NativePath(Path).c_str(), "wb");
  if (!file_) {
    const int code = IOResultFromErrno(errno);
    prompter.tell("BMP File Error!",
                  "Unable to Create BMP File!\r\n\r\nFile Name: " + Path + "\r\nIOResult = " + std::to_string(code),
                  Icon::Stop);
    Path.clear();
    return false;
  }
  Closed = false;
  return true;
}

// WriteHeader must come before WriteRows, which writes nothing until InfoWritten is set.
bool BMPFileObj::WriteHeader() {
  if (!file_) return false;
  const std::string h = HeaderBytes(width_, height_, palette_);
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) return false;
  FileHeaderWritten = InfoWritten = true;
  return true;
}

// The caller's bytes must already include each row's padding. The count is clipped to what
// remains, and the file closes itself once PixelBytes are written. The return value is short when
// fwrite fails.
size_t BMPFileObj::WriteRows(const uint8_t *bytes, size_t count) {
  if (!file_ || !InfoWritten) return 0;
  if (count > PixelBytes - Written) count = PixelBytes - Written;
  const size_t n = std::fwrite(bytes, 1, count, file_);
  Written += n;
  if (Written == PixelBytes) CloseFile();
  return n;
}

// Finish is true only when the header and all PixelBytes were written; the file is closed in every
// case.
bool BMPFileObj::Finish() {
  const bool all = Written == PixelBytes && InfoWritten;
  CloseFile();
  return all;
}

} // namespace stelo
