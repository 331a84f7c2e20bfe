// The cluster list file: 102-byte cluster records, kept in ascending right ascension.
#include "analysis/ClusterList.h"

#include <algorithm>
#include <cmath>

#include "foundations/BinaryIO.h"
#include "foundations/PathUt.h"

namespace stelo {

namespace {
constexpr int kBadFormat = 106; // "Invalid Input!"
constexpr int kShortFile = 100; // "EOF!": the file ends inside a record
} // namespace

std::string EncodeClusterRec(const ClusterRec &rec) {
  std::string out;
  ByteWriter w(out);
  w.strN(rec.name, kClusterNameLen)
      .f64(rec.ra)
      .f64(rec.dec)
      .f32(rec.diameter)
      .f32(rec.ebv)
      .f32(rec.turnoffBV)
      .f32(rec.distance)
      .f32(rec.logAge)
      .strN(rec.notes, kClusterNotesLen);
  return out;
}

ClusterRec DecodeClusterRec(const uint8_t *bytes) {
  ByteReader r(bytes, kClusterRecSize);
  ClusterRec c;
  c.name = r.strN(kClusterNameLen);
  c.ra = r.f64();
  c.dec = r.f64();
  c.diameter = r.f32();
  c.ebv = r.f32();
  c.turnoffBV = r.f32();
  c.distance = r.f32();
  c.logAge = r.f32();
  c.notes = r.strN(kClusterNotesLen);
  return c;
}

bool IsPlausibleClusterRec(const uint8_t *bytes) {
  if (bytes[0] > kClusterNameLen || bytes[61] > kClusterNotesLen) return false;
  const ClusterRec c = DecodeClusterRec(bytes);
  for (double v : {c.ra, c.dec, double(c.diameter), double(c.ebv), double(c.turnoffBV), double(c.distance),
                   double(c.logAge)})
    if (!std::isfinite(v)) return false;
  return c.ra >= 0 && c.ra <= 24 && c.dec >= -90 && c.dec <= 90 && c.diameter >= 0 && c.diameter < 1e5 &&
         std::fabs(c.ebv) < 100 && std::fabs(c.turnoffBV) < 100 && c.distance >= 0 && c.distance < 1e9 &&
         c.logAge >= 0 && c.logAge < 20;
}

int InsertByRA(std::vector<ClusterRec> &list, const ClusterRec &rec) {
  auto it = std::upper_bound(list.begin(), list.end(), rec.ra,
                             [](double ra, const ClusterRec &c) { return ra < c.ra; });
  it = list.insert(it, rec);
  return static_cast<int>(it - list.begin());
}

int ReadClusterListFile(const std::string &path, std::vector<ClusterRec> &list) {
  std::string bytes;
  if (int rc = ReadFileBytes(path, bytes)) return rc;
  if (bytes.size() % kClusterRecSize != 0) return kShortFile;
  std::vector<ClusterRec> read;
  const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
  for (size_t off = 0; off < bytes.size(); off += kClusterRecSize) {
    if (!IsPlausibleClusterRec(p + off)) return kBadFormat;
    InsertByRA(read, DecodeClusterRec(p + off));
  }
  list = std::move(read);
  return 0;
}

int WriteClusterListFile(const std::string &path, const std::vector<ClusterRec> &list) {
  std::string bytes;
  for (const ClusterRec &c : list) bytes += EncodeClusterRec(c);
  return WriteFileAtomically(path, bytes);
}

} // namespace stelo
