// Spectra of the instruments: the spectral type code and its conversions to and from text.
#include "instruments/Spectrum.h"

#include <algorithm>
#include <cstdlib>

namespace stelo {

namespace {

template <size_t N>
const SpectralTableEntry *EntryWithCode(const std::array<SpectralTableEntry, N> &table, int32_t code) {
  for (const auto &e : table)
    if (e.code == code) return &e;
  return nullptr;
}

template <size_t N>
const SpectralTableEntry *EntryAtFront(const std::array<SpectralTableEntry, N> &table, const std::string &text) {
  for (const auto &e : table)
    if (text.starts_with(e.text)) return &e;
  return nullptr;
}

template <size_t N>
const SpectralTableEntry *EntryAnywhere(const std::array<SpectralTableEntry, N> &table, const std::string &text) {
  for (const auto &e : table)
    if (text.find(e.text) != std::string::npos) return &e;
  return nullptr;
}

void RemoveAll(std::string &text, char c) { text.erase(std::remove(text.begin(), text.end(), c), text.end()); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string SubclassText(int32_t m) {
  std::string text = std::to_string(m / 10);
  if (m % 10 != 0) {
    if (m < 0 && m / 10 == 0) text = "-0";
    text += '.';
    text += static_cast<char>('0' + std::abs(m % 10));
  }
  return text;
}

} // namespace

std::string SpectralTypeText(SpectralTypeCode code) {
  if (code == 0) return "";
  const int32_t cls = code / 1000000;
  const int32_t m = (code % 1000000) / 10000;
  const int32_t rest = code % 10000;
  const int32_t lum = rest / 100;
  const int32_t pec = rest % 100;

  const SpectralTableEntry *prefix = EntryWithCode(kSpectralPrefixTable, lum);
  std::string text = prefix ? prefix->text : "";

  int classIndex = -1;
  for (int i = 0; i < static_cast<int>(kSpectralClassTable.size()); ++i)
    if (kSpectralClassTable[i].code == cls) {
      classIndex = i;
      break;
    }
  if (classIndex >= 0) text += kSpectralClassTable[classIndex].text;
  if (text.size() > 6) text.resize(6);

  // B to M (and unknown classes) print subclass 0 unless a prefix stands in front; the others do not.
  const bool zeroPrinted = prefix == nullptr && (classIndex < 0 || classIndex >= kClassesWithoutZeroSubclass);
  if (m != kNoSubclass && (zeroPrinted || m != 0)) text += SubclassText(m);

  if (const SpectralTableEntry *l = EntryWithCode(kLuminosityTable, lum)) text += l->text;
  if (pec != 0)
    if (const SpectralTableEntry *p = EntryWithCode(kPeculiarityTable, pec)) text += p->text;

  if (text.size() > 12) text.resize(12);
  return text;
}

SpectralTypeCode ParseSpectralType(const std::string &source) {
  std::string text = source;
  RemoveAll(text, ' ');
  if (text.empty()) return 0;
  RemoveAll(text, ':');

  int32_t lum = 0;
  const SpectralTableEntry *prefix = EntryAtFront(kSpectralPrefixTable, text);
  if (prefix) {
    lum = prefix->code;
    text.erase(0, std::char_traits<char>::length(prefix->text));
  }

  const SpectralTableEntry *cls = EntryAtFront(kSpectralClassTable, text);
  if (!cls) return 0;
  text.erase(0, std::char_traits<char>::length(cls->text));

  int32_t m = kNoSubclass;
  if (!text.empty() && IsDigit(text[0])) {
    if (text.size() >= 3 && text[1] == '.' && IsDigit(text[2])) {
      m = 10 * (text[0] - '0') + (text[2] - '0');
      text.erase(0, 3);
    } else {
      m = 10 * (text[0] - '0');
      text.erase(0, 1);
    }
  }

  if (!prefix && !text.empty()) {
    if (text[0] == '-' || text[0] == '+') {
      do
        text.erase(0, 1);
      while (!text.empty() && text[0] != 'I' && text[0] != 'V');
    }
    const SpectralTableEntry *l = EntryAtFront(kLuminosityTable, text);
    if (l) {
      lum = l->code;
      // "IIIa-b"-style qualifiers: read the range once more without the a/b letters.
      if (lum > 19 && text.find('-') != std::string::npos &&
          (text.find('a') != std::string::npos || text.find('b') != std::string::npos)) {
        RemoveAll(text, 'a');
        RemoveAll(text, 'b');
        if (const SpectralTableEntry *again = EntryAtFront(kLuminosityTable, text)) {
          l = again;
          lum = again->code;
        }
      }
      text.erase(0, std::char_traits<char>::length(l->text));
    }
  }

  int32_t pec = 0;
  if (!text.empty())
    if (const SpectralTableEntry *p = EntryAnywhere(kPeculiarityTable, text)) pec = p->code;

  return MakeSpectralType(cls->code, m, lum, pec);
}

} // namespace stelo
