// Packing star records into zone files.
#include "catalogue_tools/ZonePack.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace stelo {

std::vector<StarZoneRec> UnpackZoneRecords(const std::string &bytes) {
  std::vector<StarZoneRec> recs;
  const size_t n = bytes.size() / kStarZoneRecSize;
  recs.reserve(n);
  for (size_t i = 0; i < n; ++i)
    recs.push_back(ReadStarZoneRec(reinterpret_cast<const uint8_t *>(bytes.data()) + i * kStarZoneRecSize));
  return recs;
}

int RegionOfRecord(const std::vector<RegionRec> &regions, int zone, const StarZoneRec &rec) {
  const int first = zone > 1 ? kZoneTable[zone - 2].lastRegion + 1 : 1;
  const int last = kZoneTable[zone - 1].lastRegion;
  const double ra = rec.ra / 1e7, dec = rec.dec / 1e5;
  int nearest = first;
  double best = std::numeric_limits<double>::max();
  for (int r = first; r <= last && r < static_cast<int>(regions.size()); ++r) {
    const RegionRec &g = regions[r];
    if (dec >= g.loDec && dec <= g.hiDec && ra >= g.loRA && ra <= g.hiRA) return r;
    const double dr = (g.loRA + g.hiRA) / 2 - ra, dd = (g.loDec + g.hiDec) / 2 - dec;
    const double d = dr * dr * 225 + dd * dd;
    if (d < best) {
      best = d;
      nearest = r;
    }
  }
  return nearest;
}

std::string ZoneDirectory(int zone) { return std::string("GSC\\") + kZoneTable[zone - 1].name + "\\"; }

std::string RegionFileName(int region) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d.BIN", region);
  return ZoneDirectory(ZoneOfRegion(region)) + buf;
}

std::string BuiltZoneFileName(int zone) { return ZoneDirectory(zone) + kZoneTable[zone - 1].name + ".DAT"; }

} // namespace stelo
