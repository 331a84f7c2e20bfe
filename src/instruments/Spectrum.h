// Spectra of the instruments: the spectral type code and its conversions to and from text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace stelo {

// A spectral classification packed into one number (0 = no classification):
//   class x 1,000,000 + m x 10,000 + lum x 100 + pec
// where m is ten times the subclass (0..95, or kNoSubclass), lum the luminosity code or the prefix code
// (both share the slot) and pec the peculiarity code. Sorting codes by value sorts by class, subclass,
// luminosity and peculiarity.
using SpectralTypeCode = int32_t;

inline constexpr int32_t kNoSubclass = 99;

struct SpectralTableEntry {
  int32_t code;
  const char *text;
};

// The tables in the order in which the conversions search them. The order matters: longer texts come
// before their own beginnings ("WN" before "W", "III-IV" before "III", "nne" before "nn" and "n").
inline constexpr std::array<SpectralTableEntry, 20> kSpectralClassTable{{
    {11, "WR"}, {12, "WN"}, {13, "WC"}, {81, "DA"}, {82, "DB"}, {83, "DC"}, {84, "DO"},
    {85, "DZ"}, {86, "DQ"}, {71, "R"},  {72, "N"},  {73, "S"},  {14, "W"},  {10, "O"},
    {20, "B"},  {30, "A"},  {40, "F"},  {50, "G"},  {60, "K"},  {70, "M"},
}};

// The first entries of the class table (up to and including O) print no subclass 0.
inline constexpr int kClassesWithoutZeroSubclass = 14;

inline constexpr std::array<SpectralTableEntry, 18> kLuminosityTable{{
    {35, "III-IV"}, {25, "II-III"}, {17, "Ib-II"}, {45, "IV-V"}, {16, "I-II"}, {9, "0-Ia"},
    {30, "III"},    {20, "II"},     {14, "Iab"},   {13, "Ia"},   {15, "Ib"},   {40, "IV"},
    {60, "VI"},     {62, "SD"},     {70, "WD"},    {8, "0"},     {10, "I"},    {50, "V"},
}};

// Prefixes (subdwarf, giant, ...) are stored in the luminosity slot.
inline constexpr std::array<SpectralTableEntry, 6> kSpectralPrefixTable{{
    {21, "sg"}, {61, "sd"}, {12, "c"}, {31, "g"}, {51, "d"}, {71, "w"},
}};

inline constexpr std::array<SpectralTableEntry, 16> kPeculiarityTable{{
    {30, "nne"}, {31, "npe"}, {32, "pne"}, {20, "nn"}, {21, "en"}, {22, "ne"}, {23, "pe"}, {24, "ep"},
    {10, "e"},   {11, "f"},   {12, "p"},   {13, "n"},  {14, "s"},  {15, "k"},  {16, "m"},  {17, "w"},
}};

// The text of a code, at most 12 characters: prefix, class, subclass, luminosity class and peculiarity
// ("" for 0). 60,003,000 gives "K0III", 20,055,000 "B0.5V", 20,506,100 "sdB5", 10,500,000 "O5".
std::string SpectralTypeText(SpectralTypeCode code);

// The code of an MK type text; 0 when the text (blanks removed) does not begin with a known class.
// Blanks and ":" are ignored; matching is case-sensitive. "K0 III" gives 60,003,000, "sdB5" 20,506,100,
// "B 0.5 V e" 20,055,010, "A" 30,990,000 (no subclass), "Q3" 0.
// Composite types keep what can be read from the front and the first peculiarity letter found in the
// rest: "A0mA1Va" gives A0 with peculiarity m (30,000,016), "G8III/IV" gives G8III (50,803,000),
// "B9.5Vn" gives B9.5V n (20,955,013). Texts that begin with a lower-case letter other than a prefix
// (the "kA2hA5mA7V" notation of Am stars) begin with no class and give 0.
SpectralTypeCode ParseSpectralType(const std::string &text);

// The parts of a code.
inline int32_t SpectralClassOf(SpectralTypeCode code) { return code / 1000000; }
// Ten times the subclass (K0 0, B0.5 5, B9.5 95), kNoSubclass when there is none.
inline int32_t SubclassTenthsOf(SpectralTypeCode code) { return (code % 1000000) / 10000; }
// The luminosity code, or the prefix code when the type has a prefix.
inline int32_t LuminosityOf(SpectralTypeCode code) { return (code % 10000) / 100; }
inline int32_t PeculiarityOf(SpectralTypeCode code) { return code % 100; }

inline SpectralTypeCode MakeSpectralType(int32_t classCode, int32_t subclassTenths, int32_t lum, int32_t pec = 0) {
  return classCode * 1000000 + subclassTenths * 10000 + lum * 100 + pec;
}

} // namespace stelo
