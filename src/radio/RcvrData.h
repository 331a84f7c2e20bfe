// The receiver data: the recorded (or loaded) points of up to three channels and the ".PLR" text file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Extended.h"

namespace stelo {

inline constexpr size_t kMaxRecordedPoints = 1600;
inline constexpr const char *kNoDataName = "No Data";

class RcvrDataObj {
public:
  std::string Name = kNoDataName; // at most 40 characters
  uint16_t Aperture = 0;
  uint8_t SlaveCount = 0;
  std::array<Extended, 3> Freq{};
  std::array<Extended, 3> Gain{1.0L, 1.0L, 1.0L};
  Extended StartMJD = 0;
  Extended Interval = 0;
  std::vector<std::array<double, 3>> Points;
  bool NewData = false, Loaded = false, Saved = false, BufferFull = false;
  std::string FileName;

  // Drops the points; Loaded, Saved and BufferFull off.
  void Empty();
  // Stores a recorded point: the points of a file or a saved recording are dropped first; at the
  // limit BufferFull is set and the point is not stored.
  void Append(double a, double b, double c);
  bool HasPoints() const { return !Points.empty(); }

  // The file's text (lines ended by CR LF).
  std::string Encode() const;
  // Reads a file's text. On a line that is not three numbers nothing is changed, false is returned and
  // BadLine() gives the 1-based line number.
  bool Decode(std::string_view text);
  int BadLine() const { return badLine_; }

  // Writes the file (temporary file + rename); 0 or an I/O result code. On success Saved on, FileName = path.
  int Write(const std::string &path);
  // Reads the file; 0, an I/O result code, or 106 for a file that is not pulsar data (nothing changed).
  // On success Loaded and Saved on, BufferFull off, FileName = path.
  int Read(const std::string &path);

private:
  int badLine_ = 0;
};

// The message shown when a pulsar data file cannot be read.
std::string PulsarDataReadErrorText(const std::string &path, int ioResult, int badLine);
inline constexpr const char *kPulsarDataReadErrorTitle = "Data Not Loaded!";

} // namespace stelo
