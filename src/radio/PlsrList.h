// The pulsar catalogue: PulsarRec records read from the fixed-column text file, with the nearest-pulsar search.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Extended.h"

namespace stelo {

// One catalogue pulsar.
struct PulsarRec {
  std::string JName; // J2000 name, at most 12 characters
  std::string BName; // B1950 name, at most 8 characters
  Extended RAHrs = 0;  // right ascension J2000, hours
  Extended DecDeg = 0; // declination J2000, degrees
  Extended P0 = 0;     // period at the epoch, s
  Extended PDot = 0;   // period derivative, s/s
  Extended PEpoch = 0; // epoch of P0, Julian date
  float TSky = 0;      // sky background temperature, K
  float DM = 0;        // dispersion measure, pc cm^-3
  float W50 = 0;       // pulse width at half maximum, ms
  float S400 = 0, S600 = 0, S1400 = 0; // time-averaged flux densities, mJy
  bool operator==(const PulsarRec &) const = default;
};

// Columns of a catalogue line (offset from 0, width in characters).
struct PulsarColumn {
  size_t offset, width;
};
namespace PulsarCols {
inline constexpr PulsarColumn JName{0, 12}, BName{12, 8}, RADeg{20, 16}, DecDeg{62, 16}, P0{208, 22},
    P1{240, 16}, PEpochMJD{266, 14}, TSky{336, 8}, DM{350, 14}, W50{410, 10}, S400{430, 8}, S600{438, 8},
    S1400{446, 8};
} // namespace PulsarCols
inline constexpr size_t kPulsarLineLength = 454; // the last column ends here
inline constexpr size_t kPulsarMaxLineLength = 510;
inline constexpr const char *kDefaultPulsarFile = "PULSARS.DAT";

// The catalogue line of a record (names cut to their widths, numbers right-aligned in their columns).
std::string FormatPulsarLine(const PulsarRec &rec);
// A record from a catalogue line; nothing when a numeric field does not hold a number.
std::optional<PulsarRec> ParsePulsarLine(std::string_view line);

// The message and title shown when the catalogue cannot be used.
std::string PulsarFileErrorText(const std::string &path, int ioResult);
inline constexpr const char *kPulsarFileErrorTitle = "Pulsar Catalogue Not Available";

class PlsrList {
public:
  // Reads the catalogue (a path in the program's form). An empty path leaves the list empty and
  // unsuccessful. A line that is not a catalogue line, or a line out of right-ascension order, fails the
  // whole load with the I/O code 106; the list is then empty.
  bool Load(const std::string &path);
  // The same from the file's text (lines ended by LF or CR LF).
  bool LoadText(std::string_view text);

  bool Loaded() const { return loaded_; }
  int IOResult() const { return ioResult_; }
  // The 1-based number of the line that failed the last load (0 when none did).
  int BadLine() const { return badLine_; }

  size_t Count() const { return recs_.size(); }
  const PulsarRec &At(size_t i) const { return recs_.at(i); }
  const std::vector<PulsarRec> &Records() const { return recs_; }

  // The cursor: a position 0..Count()-1 (none while the list is empty).
  void First() { pos_ = 0; }
  bool Next(); // false (and no move) at the last record
  bool Prev(); // false (and no move) at the first record
  bool AtFirst() const { return pos_ == 0; }
  bool AtEnd() const { return recs_.empty() || pos_ + 1 >= recs_.size(); }
  size_t Position() const { return pos_; }
  void SetPosition(size_t i) { pos_ = i < recs_.size() ? i : pos_; }
  const PulsarRec *Current() const { return recs_.empty() ? nullptr : &recs_[pos_]; }

  // The record nearest to the pointing (dec degrees, ra hours) within radius degrees, searching the
  // records within an hour of right ascension of the pointing (no wrap at 0 h/24 h); the offset of
  // the record is then LastOffset(). The earlier record wins a tie. Nothing when the list did not load.
  const PulsarRec *FindNearest(double radius, double dec, double ra);
  double LastOffset() const { return lastOffset_; }

private:
  std::vector<PulsarRec> recs_;
  size_t pos_ = 0;
  bool loaded_ = false;
  int ioResult_ = 2;
  int badLine_ = 0;
  double lastOffset_ = 0;
};

} // namespace stelo
