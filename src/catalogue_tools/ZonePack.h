// Packing star records into zone files: the one zone order, shared by the data builder and the zone builder.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sky/Star_Cat.h"

namespace stelo {

// The order of a zone file: right ascension ascending, equal right ascensions by declination ascending;
// records that compare equal keep the order in which they were given.
template <class Rec> void SortZoneOrder(std::vector<Rec> &recs) {
  std::stable_sort(recs.begin(), recs.end(), [](const Rec &a, const Rec &b) {
    if (a.ra != b.ra) return a.ra < b.ra;
    return a.dec < b.dec;
  });
}

// The records of zone file or region file bytes; a trailing partial record is ignored.
std::vector<StarZoneRec> UnpackZoneRecords(const std::string &bytes);

// The region of zone k (1..24) holding a record: the first region of the zone whose bounds contain its
// position, else the zone's region whose centre is nearest. regions is the regions table (record n
// describes region n).
int RegionOfRecord(const std::vector<RegionRec> &regions, int zone, const StarZoneRec &rec);

// The zone directory of zone k: "GSC\" + name + "\"; a region file: that + 4-digit region + ".BIN".
std::string ZoneDirectory(int zone);
std::string RegionFileName(int region);
// The zone file the zone builder writes: zone directory + name + ".DAT".
std::string BuiltZoneFileName(int zone);

} // namespace stelo
