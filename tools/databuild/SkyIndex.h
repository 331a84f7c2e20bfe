// The star catalogue builder: a grid hash of sky positions for cross-matching catalogues.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace stelo::databuild {

// Two catalogue entries are the same star when they lie within this distance (and about a magnitude).
inline constexpr double kMatchRadiusArcsec = 4.0;
inline constexpr double kMatchCellDeg = 0.005;

// Positions hashed into declination bands of `cell` degrees, each band cut into right ascension cells of
// about `cell` degrees on the sky; a query looks at the neighbouring cells only.
class SkyIndex {
public:
  explicit SkyIndex(double cellDeg) : cell_(cellDeg) {}

  void add(double raDeg, double decDeg, uint32_t id) { cells_[key(band(decDeg), raCell(band(decDeg), raDeg))].push_back({raDeg, decDeg, id}); }

  // Calls fn(id) for every entry within radiusDeg (radiusDeg <= cell) of the position.
  template <class Fn> void forNear(double raDeg, double decDeg, double radiusDeg, Fn fn) const {
    const int b0 = band(decDeg);
    const double cosDec = std::cos(decDeg * kDegToRad);
    for (int b = b0 - 1; b <= b0 + 1; ++b) {
      if (b < 0 || b > bands()) continue;
      const int n = raCells(b);
      const int c0 = raCell(b, raDeg);
      // The cell and its two neighbours, each once (a band near the pole may have fewer than three cells).
      int cs[3], nc = 0;
      for (int dc = -1; dc <= 1; ++dc) {
        int c = ((c0 + dc) % n + n) % n;
        bool seen = false;
        for (int i = 0; i < nc; ++i) seen = seen || cs[i] == c;
        if (!seen) cs[nc++] = c;
      }
      for (int i = 0; i < nc; ++i) {
        auto it = cells_.find(key(b, cs[i]));
        if (it == cells_.end()) continue;
        for (const Entry &e : it->second) {
          double dra = std::fabs(e.ra - raDeg);
          if (dra > 180) dra = 360 - dra;
          double dx = dra * cosDec, dy = e.dec - decDeg;
          if (dx * dx + dy * dy <= radiusDeg * radiusDeg) fn(e.id);
        }
      }
    }
  }

private:
  static constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
  struct Entry {
    double ra, dec;
    uint32_t id;
  };
  int bands() const { return static_cast<int>(180.0 / cell_); }
  int band(double dec) const { return std::clamp(static_cast<int>((dec + 90.0) / cell_), 0, bands()); }
  int raCells(int b) const {
    double decMid = -90.0 + (b + 0.5) * cell_;
    // The narrowest part of the band decides, so that a cell is never narrower than `cell` on the sky.
    double decEdge = std::min(std::fabs(decMid) + cell_, 90.0);
    int n = static_cast<int>(360.0 * std::cos(decEdge * kDegToRad) / cell_);
    return std::max(n, 1);
  }
  int raCell(int b, double ra) const {
    int n = raCells(b);
    int c = static_cast<int>(std::fmod(ra + 360.0, 360.0) / 360.0 * n);
    return std::min(c, n - 1);
  }
  static int64_t key(int b, int c) { return static_cast<int64_t>(b) * 100000000LL + c; }

  double cell_;
  std::unordered_map<int64_t, std::vector<Entry>> cells_;
};

} // namespace stelo::databuild
