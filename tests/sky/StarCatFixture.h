// Small hand-made star catalogues (regions table and zone files) in a temporary directory, for field tests.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundations/PathUt.h"
#include "sky/Star_Cat.h"

namespace stelo::test {

// A catalogue directory "<tmp>/stelo-cat-N/CGSC/" with TABLES/ and GSC/ below it; removed on destruction.
class StarCatDir {
public:
  explicit StarCatDir(const std::string &name = "CGSC") {
    static std::atomic<int> serial{0};
    root_ = std::filesystem::temp_directory_path() /
            ("stelo-cat-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    dir_ = root_ / name;
    std::filesystem::create_directories(dir_ / "TABLES");
    std::filesystem::create_directories(dir_ / "GSC");
  }
  ~StarCatDir() {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  StarCatDir(const StarCatDir &) = delete;
  StarCatDir &operator=(const StarCatDir &) = delete;

  // The directory in program form, with its trailing separator.
  std::string programDir() const { return ProgramPath(dir_.string()); }
  std::filesystem::path native() const { return dir_; }
  std::filesystem::path zonePath(const std::string &zone) const { return dir_ / "GSC" / (zone + ".DAT"); }
  std::filesystem::path regionsPath() const { return dir_ / "TABLES" / "REGIONS.BIN"; }

  // Writes a full regions table (records 0..9537). Regions not given get a box below the south pole that
  // no field overlaps.
  void writeRegions(const std::map<int, RegionRec> &regions) const {
    std::string bytes;
    for (int r = 0; r <= kRegionCount; ++r) {
      auto it = regions.find(r);
      WriteRegionRec(bytes, it != regions.end() ? it->second : RegionRec{0, 0, -100, -99});
    }
    writeFile(regionsPath(), bytes);
  }

  // Writes a zone file with the records in zone order.
  void writeZone(const std::string &zone, std::vector<StarZoneRec> recs) const {
    std::stable_sort(recs.begin(), recs.end(), StarZoneLess);
    std::string bytes;
    for (const StarZoneRec &r : recs) WriteStarZoneRec(bytes, r);
    writeFile(zonePath(zone), bytes);
  }

  static std::string readFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void writeFile(const std::filesystem::path &p, const std::string &bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

private:
  std::filesystem::path root_, dir_;
};

// A zone record from readable values: ra hours, dec degrees, V, B-V, U-B, the star number.
inline StarZoneRec Star(double raHours, double decDeg, double v, const std::string &number, double bv = 0.5,
                        double ub = 0.1, int32_t code = 0, int16_t distance = 0, uint8_t flags = 0) {
  StarZoneRec r;
  r.ra = static_cast<int32_t>(std::lround(raHours * 1e7));
  r.dec = static_cast<int32_t>(std::lround(decDeg * 1e5));
  r.vMag = static_cast<int16_t>(std::lround(v * 1000));
  r.bMinusV = static_cast<int16_t>(std::lround(bv * 1000));
  r.uMinusB = static_cast<int16_t>(std::lround(ub * 1000));
  r.spectralCode = code;
  r.distance = distance;
  r.flags = flags;
  r.number = number;
  return r;
}

} // namespace stelo::test
