// The star catalogue builder: regions table, field-star model, star numbers and the zone files.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "DataBuild.h"
#include "catalogue_tools/FlMrgDlg.h"
#include "catalogue_tools/ZonePack.h"
#include "sky/Star_Cat.h"

namespace stelo::databuild {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kSquareDegreesPerSteradian = (180.0 / kPi) * (180.0 / kPi);
constexpr double kZoneHeight = 7.5;

// The declination band of zone k (1..24): N zones count up from the equator, S zones down.
void ZoneBand(int k, double &lo, double &hi) {
  int j = (k - 1) % 12;
  if (k <= 12) {
    lo = kZoneHeight * j;
    hi = kZoneHeight * (j + 1);
  } else {
    lo = -kZoneHeight * (j + 1);
    hi = -kZoneHeight * j;
  }
}

double BandArea(double lo, double hi) {
  return 2 * kPi * (std::sin(hi * kDegToRad) - std::sin(lo * kDegToRad)) * kSquareDegreesPerSteradian;
}

double GalacticLatitude(double raHours, double decDeg) {
  // North galactic pole, J2000: RA 192.85948, Dec 27.12825.
  const double raP = 192.85948 * kDegToRad, decP = 27.12825 * kDegToRad;
  double ra = raHours * 15.0 * kDegToRad, dec = decDeg * kDegToRad;
  double sb = std::sin(dec) * std::sin(decP) + std::cos(dec) * std::cos(decP) * std::cos(ra - raP);
  return std::asin(std::clamp(sb, -1.0, 1.0)) / kDegToRad;
}

// ---------------------------------------------------------------------------------------------
// The field-star count model.
//
// Fainter than the real catalogues reach, the counts are those of the Galaxy model of Bahcall & Soneira
// (BahcallSoneiraBrighterThan) at the cell's galactic longitude and latitude. The real stars carry the sky's
// own structure (clumps, dust lanes) into the model: the counts of a cell are scaled by the density of real
// catalogue stars with 8 <= V < 10 around it (where the Hipparcos and Tycho-2 lists are complete over the whole
// sky) over the mean of that density at the cell's galactic latitude. Below |b| = kCountModelMinLatitude the
// Galaxy model's form no longer holds; there the counts keep their shape at that latitude and their level
// follows the real stars, so the plane's faint counts rise with its bright ones.
constexpr double kRefBright = 8.0, kRefFaint = 10.0;
// The model fills the deficit of real stars per fine cell and half-magnitude bin from this V on.
constexpr double kModelBright = 9.5;
constexpr double kModelBin = 0.5;
// Fine cells: ten declination strips per zone, about 0.75 square degree each. Coarse cells: two strips.
constexpr int kFineStrips = 10;
constexpr int kCoarseStrips = 2;
constexpr double kFineWidthDeg = 1.0, kCoarseWidthDeg = 3.75;

struct Grid {
  int strips;
  double widthDeg;
  // cells in strip s of zone k
  int CellsInStrip(int k, int s) const {
    double lo, hi;
    ZoneBand(k, lo, hi);
    double h = (hi - lo) / strips;
    double mid = lo + (s + 0.5) * h;
    return std::max(1, static_cast<int>(std::lround(360.0 * std::cos(mid * kDegToRad) / widthDeg)));
  }
  void StripBounds(int k, int s, double &lo, double &hi) const {
    double zlo, zhi;
    ZoneBand(k, zlo, zhi);
    double h = (zhi - zlo) / strips;
    lo = zlo + s * h;
    hi = zlo + (s + 1) * h;
  }
  int StripOf(int k, double dec) const {
    double lo, hi;
    ZoneBand(k, lo, hi);
    return std::clamp(static_cast<int>((dec - lo) / (hi - lo) * strips), 0, strips - 1);
  }
  int CellOf(int k, int s, double raHours) const {
    int n = CellsInStrip(k, s);
    return std::clamp(static_cast<int>(raHours / 24.0 * n), 0, n - 1);
  }
};

constexpr Grid kFine{kFineStrips, kFineWidthDeg};
constexpr Grid kCoarse{kCoarseStrips, kCoarseWidthDeg};

// Reference densities (stars per square degree with kRefBright <= V < kRefFaint) of the coarse cells.
struct ReferenceDensity {
  std::vector<std::vector<std::vector<double>>> rho; // [zone][strip][cell]
  // The mean density over the sky in bands of |b| kBandDeg wide, north and south together.
  static constexpr double kBandDeg = 2.0;
  static constexpr int kBands = 45;
  std::array<double, kBands> byLatitude{};
  void Build(const std::vector<std::vector<BuildStar>> &byZone) {
    rho.assign(kZoneCount + 1, {});
    std::array<double, kBands> inBand{};
    for (int k = 1; k <= kZoneCount; ++k) {
      rho[k].resize(kCoarse.strips);
      for (int s = 0; s < kCoarse.strips; ++s) rho[k][s].assign(kCoarse.CellsInStrip(k, s), 0.0);
      for (const BuildStar &st : byZone[k]) {
        if (st.v < kRefBright || st.v >= kRefFaint || st.clusterStar) continue;
        int s = kCoarse.StripOf(k, st.dec);
        rho[k][s][kCoarse.CellOf(k, s, st.ra)] += 1;
        inBand[std::min(static_cast<int>(std::fabs(GalacticLatitude(st.ra, st.dec)) / kBandDeg), kBands - 1)] += 1;
      }
      for (int s = 0; s < kCoarse.strips; ++s) {
        double lo, hi;
        kCoarse.StripBounds(k, s, lo, hi);
        double area = BandArea(lo, hi) / rho[k][s].size();
        // A floor keeps a cell with no reference stars from getting no model stars.
        for (double &r : rho[k][s]) r = std::max(r / area, 0.3);
      }
    }
    for (int i = 0; i < kBands; ++i) {
      double lo = i * kBandDeg * kDegToRad, hi = (i + 1) * kBandDeg * kDegToRad;
      byLatitude[i] = std::max(inBand[i] / (2 * 2 * kPi * (std::sin(hi) - std::sin(lo)) * kSquareDegreesPerSteradian), 0.3);
    }
  }
  // The mean density at galactic latitude b, linear between the bands' middles.
  double MeanAtLatitude(double bDeg) const {
    double x = std::fabs(bDeg) / kBandDeg - 0.5;
    if (x <= 0) return byLatitude.front();
    if (x >= kBands - 1) return byLatitude.back();
    int i = static_cast<int>(x);
    double t = x - i;
    return byLatitude[i] * (1 - t) + byLatitude[i + 1] * t;
  }
  double At(int k, double raHours, double dec) const {
    int s = kCoarse.StripOf(k, dec);
    return rho[k][s][kCoarse.CellOf(k, s, raHours)];
  }
  // The density around a position: the mean over a 3 x 3 pattern of points 2.5 degrees apart, which
  // smooths the steps between coarse cells.
  double Smoothed(double raHours, double dec) const {
    double sum = 0;
    int n = 0;
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j) {
        double d = std::clamp(dec + 2.5 * i, -89.999, 89.999);
        double ra = raHours + 2.5 * j / 15.0 / std::max(std::cos(d * kDegToRad), 0.1);
        ra = std::fmod(ra + 48.0, 24.0);
        sum += At(ZoneOfDec(d), ra, d);
        ++n;
      }
    return sum / n;
  }
};

// Model stars per square degree in [m1, m2) at galactic (l, b), for a cell whose real stars of 8 <= V < 10 have
// the density rhoRef where the sky's mean at its latitude is rhoMean. (Brighter than V 11 the Galaxy model's form
// falls short of the complete Tycho-2 counts, so there the real stars make the counts and the model adds little.)
double ModelDensity(double rhoRef, double rhoMean, double l, double b, double m1, double m2) {
  const double bModel = std::fabs(b) >= kCountModelMinLatitude ? b : std::copysign(kCountModelMinLatitude, b);
  const double n = BahcallSoneiraBrighterThan(m2, l, bModel) - BahcallSoneiraBrighterThan(m1, l, bModel);
  return n * rhoRef / rhoMean;
}

// Fills the deficit of one fine cell; the cell's own generator makes the result independent of threads.
void FillCell(int k, int s, int c, const std::vector<const BuildStar *> &real, const ReferenceDensity &ref,
              double limit, bool quick, std::vector<BuildStar> &out, size_t &modelled) {
  double lo, hi;
  kFine.StripBounds(k, s, lo, hi);
  int n = kFine.CellsInStrip(k, s);
  double ra0 = 24.0 * c / n, ra1 = 24.0 * (c + 1) / n;
  double area = BandArea(lo, hi) / n;
  double l, b;
  EquatorialToGalactic(0.5 * (ra0 + ra1) * 15.0, 0.5 * (lo + hi), l, b);
  if (quick) {
    // Only cells that touch a full-depth region: test the centre and the corners.
    bool any = false;
    for (double ra : {ra0, 0.5 * (ra0 + ra1), ra1})
      for (double dec : {lo, 0.5 * (lo + hi), hi}) any = any || InQuickRegion(std::fmod(ra, 24.0), dec);
    if (!any) return;
  }
  const int nBins = static_cast<int>(std::lround((limit - kModelBright) / kModelBin));
  std::vector<int> observed(nBins, 0);
  for (const BuildStar *st : real) {
    // Cluster members do not stand for the field: a rich cluster keeps its field stars.
    if (st->clusterStar) continue;
    int bin = static_cast<int>(std::floor((st->v - kModelBright) / kModelBin));
    if (bin >= 0 && bin < nBins) ++observed[bin];
  }
  UniformRandom rng(0x5354454C00000000ull ^ (static_cast<uint64_t>(k) << 40) ^ (static_cast<uint64_t>(s) << 32) ^
                    static_cast<uint64_t>(c));
  const double sinLo = std::sin(lo * kDegToRad), sinHi = std::sin(hi * kDegToRad);
  const double rhoRef = ref.Smoothed(0.5 * (ra0 + ra1), 0.5 * (lo + hi));
  const double rhoMean = ref.MeanAtLatitude(std::fabs(b) >= kCountModelMinLatitude ? b : kCountModelMinLatitude);
  for (int bin = 0; bin < nBins; ++bin) {
    double m1 = kModelBright + bin * kModelBin, m2 = m1 + kModelBin;
    double deficit = ModelDensity(rhoRef, rhoMean, l, b, m1, m2) * area - observed[bin];
    if (deficit <= 0) continue;
    int count = static_cast<int>(deficit);
    if (rng.Next() < deficit - count) ++count;
    for (int i = 0; i < count; ++i) {
      BuildStar st;
      st.origin = StarOrigin::FieldModel;
      st.ra = ra0 + (ra1 - ra0) * rng.Next();
      st.dec = std::asin(sinLo + (sinHi - sinLo) * rng.Next()) / kDegToRad;
      st.v = static_cast<float>(m1 + kModelBin * rng.Next());
      // Type and reddened colours from the population model at the star's magnitude and latitude.
      DrawPopulationStar(st.v, GalacticLatitude(st.ra, st.dec), rng, st);
      if (quick && !InQuickRegion(st.ra, st.dec)) continue;
      out.push_back(st);
      ++modelled;
    }
  }
}

struct ZoneRecord {
  int32_t ra, dec;
  int64_t number;
  const BuildStar *star;
};

void WriteFile(const std::filesystem::path &path, const std::string &bytes) {
  std::filesystem::create_directories(path.parent_path());
  auto tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  std::filesystem::rename(tmp, path);
}

} // namespace

namespace {
// The galaxy fields of AddQuickFields (right ascension and declination in degrees).
std::vector<std::pair<double, double>> &QuickFields() {
  static std::vector<std::pair<double, double>> fields;
  return fields;
}
} // namespace

bool InQuickRegion(double raHours, double decDeg) {
  const double ra = raHours * 15.0 * kDegToRad, dec = decDeg * kDegToRad;
  auto inside = [&](double raDeg, double decDeg0, double radiusDeg) {
    double rc = raDeg * kDegToRad, dc = decDeg0 * kDegToRad;
    double c = std::sin(dec) * std::sin(dc) + std::cos(dec) * std::cos(dc) * std::cos(ra - rc);
    return c >= std::cos(radiusDeg * kDegToRad);
  };
  for (const SkyDisc &d : kQuickRegions)
    if (inside(d.raDeg, d.decDeg, d.radiusDeg)) return true;
  for (const auto &[raDeg, decDeg0] : QuickFields())
    if (inside(raDeg, decDeg0, kQuickFieldRadiusDeg)) return true;
  return false;
}

void AddQuickFields(const BuildConfig &cfg) {
  GzLines in(cfg.sources / "hubble_list" / "hubble_galaxies.csv");
  std::string line;
  std::vector<std::string> header, f;
  if (!in.next(line)) throw std::runtime_error("cannot read hubble_list/hubble_galaxies.csv");
  SplitCsv(line, header);
  const int cRa = ColumnOf(header, "ra_deg"), cDec = ColumnOf(header, "dec_deg");
  if (cRa < 0 || cDec < 0) throw std::runtime_error("hubble_galaxies.csv: no ra_deg/dec_deg columns");
  while (in.next(line)) {
    SplitCsv(line, f);
    double ra, dec;
    if (static_cast<int>(f.size()) > std::max(cRa, cDec) && ParseNumber(f[cRa], ra) && ParseNumber(f[cDec], dec))
      QuickFields().emplace_back(ra, dec);
  }
}

int ZoneOfDec(double dec) {
  if (dec >= 0) return std::min(static_cast<int>(dec / kZoneHeight), 11) + 1;
  return std::min(static_cast<int>(-dec / kZoneHeight), 11) + 13;
}

std::string StarNumberText(int64_t n) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(5, '0');
  for (int i = 4; i >= 0 && n > 0; --i) {
    s[i] = kDigits[n % 36];
    n /= 36;
  }
  return s;
}

// Regions: each zone's band is cut into declination strips about as high as its regions are wide, and each
// strip into equal right-ascension slices; the strips share the zone's regions in proportion to their
// areas. Regions are numbered strip by strip from the equator toward the pole, each strip from 0h.
std::vector<std::array<double, 4>> BuildRegions() {
  std::vector<std::array<double, 4>> recs(kRegionCount + 1, {0, 0, 0, 0});
  int first = 1;
  for (int k = 1; k <= kZoneCount; ++k) {
    int n = kZoneTable[k - 1].lastRegion - first + 1;
    double lo, hi;
    ZoneBand(k, lo, hi);
    double side = std::sqrt(BandArea(lo, hi) / n);
    int strips = std::max(1, static_cast<int>(std::lround(kZoneHeight / side)));
    bool north = k <= 12;
    // Strips from the equator toward the pole.
    std::vector<double> edges(strips + 1);
    for (int s = 0; s <= strips; ++s) edges[s] = north ? lo + (hi - lo) * s / strips : hi - (hi - lo) * s / strips;
    double total = BandArea(lo, hi), cum = 0;
    int given = 0, r = first;
    for (int s = 0; s < strips; ++s) {
      double a = std::min(edges[s], edges[s + 1]), b = std::max(edges[s], edges[s + 1]);
      cum += BandArea(a, b);
      int upTo = s == strips - 1 ? n : static_cast<int>(std::lround(n * cum / total));
      int m = std::max(1, upTo - given);
      given += m;
      for (int j = 0; j < m; ++j, ++r) {
        recs[r] = {24.0 * j / m, j == m - 1 ? 24.0 : 24.0 * (j + 1) / m, a, b};
      }
    }
    if (r != kZoneTable[k - 1].lastRegion + 1) throw std::logic_error("region layout does not match the zone table");
    first = kZoneTable[k - 1].lastRegion + 1;
  }
  return recs;
}

ZoneCounts WriteCatalogue(const BuildConfig &cfg, std::vector<BuildStar> &real, FieldModelReport &fieldReport,
                          const std::vector<std::string> &manifestNotes) {
  ZoneCounts counts;
  const auto cgsc = cfg.programDir / "CGSC";
  const auto fgsc = cfg.programDir / "FGSC";

  // Regions table.
  {
    std::string bytes;
    for (const auto &r : BuildRegions()) WriteRegionRec(bytes, RegionRec{r[0], r[1], r[2], r[3]});
    WriteFile(cgsc / "TABLES" / "REGIONS.BIN", bytes);
    counts.bytes += static_cast<int64_t>(bytes.size());
  }

  // Real stars by zone.
  std::vector<std::vector<BuildStar>> byZone(kZoneCount + 1);
  for (const BuildStar &s : real) byZone[ZoneOfDec(s.dec)].push_back(s);
  real.clear();
  real.shrink_to_fit();
  ReferenceDensity ref;
  ref.Build(byZone);

  std::atomic<int> nextZone{1};
  std::mutex mu;
  std::exception_ptr failure;
  auto worker = [&]() {
    try {
      for (int k = nextZone++; k <= kZoneCount; k = nextZone++) {
        std::vector<BuildStar> &zone = byZone[k];
        // Field-star model, cell by cell.
        std::vector<std::vector<std::vector<const BuildStar *>>> cells(kFine.strips);
        for (int s = 0; s < kFine.strips; ++s) cells[s].resize(kFine.CellsInStrip(k, s));
        for (const BuildStar &st : zone) {
          int s = kFine.StripOf(k, st.dec);
          cells[s][kFine.CellOf(k, s, st.ra)].push_back(&st);
        }
        std::vector<BuildStar> model;
        size_t modelled = 0, cellCount = 0;
        for (int s = 0; s < kFine.strips; ++s)
          for (int c = 0; c < static_cast<int>(cells[s].size()); ++c) {
            FillCell(k, s, c, cells[s][c], ref, cfg.instrumentLimit, !cfg.fullSky, model, modelled);
            ++cellCount;
          }
        cells.clear();
        if (!cfg.fullSky) {
          // The quick build keeps the bright stars, the clusters and everything in its full-depth regions. The
          // real stars go only now, so the cells at a region's edge are filled as in the full build.
          std::erase_if(zone, [](const BuildStar &s) {
            return !(s.v <= kQuickBrightLimit || s.clusterStar || InQuickRegion(s.ra, s.dec));
          });
        }
        zone.insert(zone.end(), model.begin(), model.end());
        model.clear();
        model.shrink_to_fit();

        // Star numbers in order of brightness, then the zone order.
        std::vector<ZoneRecord> recs;
        recs.reserve(zone.size());
        for (const BuildStar &st : zone) {
          int32_t ra = static_cast<int32_t>(std::llround(st.ra * 1e7));
          if (ra >= 240000000) ra -= 240000000;
          recs.push_back({ra, static_cast<int32_t>(std::lround(st.dec * 1e5)), 0, &st});
        }
        std::sort(recs.begin(), recs.end(), [](const ZoneRecord &a, const ZoneRecord &b) {
          if (a.star->v != b.star->v) return a.star->v < b.star->v;
          if (a.ra != b.ra) return a.ra < b.ra;
          return a.dec < b.dec;
        });
        for (size_t i = 0; i < recs.size(); ++i) recs[i].number = static_cast<int64_t>(i);
        // The zone order of the catalogue tools' zone builder; equal positions stay in star number order.
        SortZoneOrder(recs);
        std::string inst, finder;
        inst.reserve(recs.size() * kStarZoneRecSize);
        int64_t nFinder = 0;
        std::array<int64_t, kOriginCount> origins{};
        for (const ZoneRecord &r : recs) {
          const BuildStar &st = *r.star;
          StarZoneRec z;
          z.ra = r.ra;
          z.dec = r.dec;
          z.spectralCode = st.code;
          z.vMag = static_cast<int16_t>(std::lround(st.v * 1000.0));
          z.bMinusV = st.bv;
          z.uMinusB = st.ub;
          z.distance = st.distance;
          z.flags = st.flags;
          z.number = StarNumberText(r.number);
          WriteStarZoneRec(inst, z);
          ++origins[static_cast<int>(st.origin)];
          if (z.vMag <= static_cast<int>(std::lround(cfg.finderLimit * 1000))) {
            StarZoneRec f;
            f.ra = z.ra;
            f.dec = z.dec;
            f.vMag = z.vMag;
            f.number = z.number;
            WriteStarZoneRec(finder, f);
            ++nFinder;
          }
        }
        const std::string name = std::string(kZoneTable[k - 1].name) + ".DAT";
        WriteFile(cgsc / "GSC" / name, inst);
        WriteFile(fgsc / "GSC" / name, finder);
        std::lock_guard<std::mutex> lock(mu);
        counts.instrument[k - 1] = static_cast<int64_t>(recs.size());
        counts.finder[k - 1] = nFinder;
        counts.bytes += static_cast<int64_t>(inst.size() + finder.size());
        for (int i = 0; i < kOriginCount; ++i) counts.byOrigin[i] += origins[i];
        fieldReport.modelled += modelled;
        fieldReport.cells += cellCount;
        zone.clear();
        zone.shrink_to_fit();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mu);
      failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < std::max(1, cfg.threads); ++i) threads.emplace_back(worker);
  for (auto &t : threads) t.join();
  if (failure) std::rethrow_exception(failure);

  // Manifest: every output with its record count (text, CR LF).
  std::string m;
  auto line = [&](const std::string &s) { m += s + "\r\n"; };
  line("STELO star catalogue manifest");
  for (const auto &note : manifestNotes) line(note);
  line("");
  line("File\tRecords\tBytes");
  line("CGSC\\TABLES\\REGIONS.BIN\t" + std::to_string(kRegionCount + 1) + "\t" +
       std::to_string((kRegionCount + 1) * kRegionRecSize));
  int64_t totalI = 0, totalF = 0;
  for (int k = 0; k < kZoneCount; ++k) {
    line(std::string("CGSC\\GSC\\") + kZoneTable[k].name + ".DAT\t" + std::to_string(counts.instrument[k]) + "\t" +
         std::to_string(counts.instrument[k] * kStarZoneRecSize));
    totalI += counts.instrument[k];
  }
  for (int k = 0; k < kZoneCount; ++k) {
    line(std::string("FGSC\\GSC\\") + kZoneTable[k].name + ".DAT\t" + std::to_string(counts.finder[k]) + "\t" +
         std::to_string(counts.finder[k] * kStarZoneRecSize));
    totalF += counts.finder[k];
  }
  line("");
  line("Instrument catalogue stars\t" + std::to_string(totalI));
  line("Finder catalogue stars\t" + std::to_string(totalF));
  static const char *kOriginNames[kOriginCount] = {"Hipparcos/Gaia", "Tycho-2", "Gaia DR2 cluster members",
                                                   "Modelled cluster members", "Modelled field stars"};
  for (int i = 0; i < kOriginCount; ++i)
    line(std::string("  from ") + kOriginNames[i] + "\t" + std::to_string(counts.byOrigin[i]));
  WriteFile(cgsc / "MANIFEST.TXT", m);
  return counts;
}

} // namespace stelo::databuild
