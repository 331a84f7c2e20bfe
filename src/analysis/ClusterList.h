// The cluster list file: 102-byte cluster records, kept in ascending right ascension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stelo {

inline constexpr int kClusterRecSize = 102;
inline constexpr int kClusterNameLen = 24;  // string[24]
inline constexpr int kClusterNotesLen = 40; // string[40]

// One cluster for study. On disk, little-endian without gaps:
//   0 name string[24] | 25 RA float64 (hours, J2000) | 33 Dec float64 (degrees) | 41 diameter float32 (')
//   45 E(B-V) float32 | 49 turnoff B-V float32 | 53 distance float32 (pc) | 57 log(age/yr) float32
//   61 notes string[40]
struct ClusterRec {
  std::string name;
  double ra = 0, dec = 0;
  float diameter = 0, ebv = 0, turnoffBV = 0, distance = 0, logAge = 0;
  std::string notes;
  bool operator==(const ClusterRec &) const = default;
};

// The 102 bytes of a record (texts longer than their fields are cut).
std::string EncodeClusterRec(const ClusterRec &rec);
// A record from kClusterRecSize bytes (the caller guarantees them).
ClusterRec DecodeClusterRec(const uint8_t *bytes);
// Whether decoded bytes hold a plausible record (string lengths within their fields, finite numbers,
// RA 0..24 h, Dec -90..90 deg); a file with any implausible record is refused as a whole.
bool IsPlausibleClusterRec(const uint8_t *bytes);

// Inserts a record in ascending right ascension (after records of equal right ascension); its index.
int InsertByRA(std::vector<ClusterRec> &list, const ClusterRec &rec);

// Reads a cluster list file: whole records to its end, each inserted by right ascension. Returns 0 or an
// I/O result code for IOErrorText (a file that is not a cluster list gives the code of a bad format);
// the list is unchanged on failure.
int ReadClusterListFile(const std::string &path, std::vector<ClusterRec> &list);
// Writes the records in list order (temporary file, then rename). 0 or an I/O result code.
int WriteClusterListFile(const std::string &path, const std::vector<ClusterRec> &list);

} // namespace stelo
