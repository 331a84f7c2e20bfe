// The star catalogue builder: the population model of stars known only by their magnitude (modelled field
// stars, Tycho-2 stars): luminosity class, type and colours by magnitude and galactic latitude, with reddening.
//
// A disc of stars seen from the Sun (Bahcall & Soneira 1980, ApJS 44, 73): the analytic luminosity function
//   phi(M) = n* 10^(beta (M - M*)) / [1 + 10^(-(alpha - beta) delta (M - M*))]^(1/delta)
// with n* = 4.03e-3 pc^-3, M* = +1.28, alpha = 0.74, beta = 0.04, 1/delta = 3.40 for -6 <= Mv <= +16, and
// exponential scale heights of 90 pc (Mv < 2.3) to 325 pc (Mv > 5.1) for dwarfs and 250 pc for giants.
// The split into dwarfs and giants at each absolute magnitude is taken from the Hipparcos stars within
// 200 pc whose luminosity class is measured (at a given Mv and distance both kinds have the same apparent
// magnitude, so the catalogue's magnitude limit does not bias the ratio). Dwarf colours follow the
// Pecaut & Mamajek (2013) sequence by Mv, giant colours a solar-metallicity red giant branch.
// Dust: an exponential layer of scale height 100 pc with A_V = 1.0 mag/kpc in the plane, so that
// A_V(d, b) = a0 h / sin|b| (1 - exp(-d sin|b| / h)) (the cosecant law far from the plane);
// E(B-V) = A_V / 3.1, E(U-B) = 0.72 E(B-V).
// For each band of galactic latitude and each half magnitude of V the model's stars are tabulated once
// (fixed seed) as 512 draws; a star then takes one draw of its band and bin, so the build stays fast.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "DataBuild.h"
#include "catalogue_tools/FlMrgDlg.h"

namespace stelo::databuild {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMvMin = -6.0, kMvMax = 16.0, kMvStep = 0.1;
constexpr int kMvCount = static_cast<int>((kMvMax - kMvMin) / kMvStep) + 1;
constexpr double kVFirst = 4.0, kVBin = 0.5;
constexpr int kVBins = 24; // V 4.0 .. 16.0
constexpr std::array<double, 8> kBandCentres{1.5, 5.0, 10.0, 17.5, 27.5, 40.0, 57.5, 80.0};
constexpr int kDraws = 512;
constexpr double kDustScale = 100.0, kDustPerPc = 1.0e-3;

double LuminosityFunction(double m) {
  const double nStar = 4.03e-3, mStar = 1.28, alpha = 0.74, beta = 0.04, invDelta = 3.40;
  const double delta = 1.0 / invDelta;
  return nStar * std::pow(10.0, beta * (m - mStar)) /
         std::pow(1.0 + std::pow(10.0, -(alpha - beta) * delta * (m - mStar)), invDelta);
}

double DwarfScaleHeight(double m) {
  if (m < 2.3) return 90.0;
  if (m > 5.1) return 325.0;
  return 90.0 + (m - 2.3) / (5.1 - 2.3) * (325.0 - 90.0);
}
constexpr double kGiantScaleHeight = 250.0;

double Extinction(double d, double sinB) {
  const double s = std::max(sinB, 1e-3);
  const double path = d * s / kDustScale;
  if (path < 1e-6) return kDustPerPc * d;
  return kDustPerPc * kDustScale / s * (1.0 - std::exp(-path));
}

// B-V of the red giant branch and clump of solar metallicity by Mv.
double GiantColour(double m) {
  static constexpr double mv[] = {-3.0, -2.0, -1.0, 0.0, 0.8, 2.0, 3.0, 4.0};
  static constexpr double bv[] = {1.60, 1.50, 1.30, 1.12, 1.00, 0.92, 0.85, 0.80};
  if (m <= mv[0]) return bv[0];
  for (int i = 1; i < 8; ++i)
    if (m <= mv[i]) return bv[i - 1] + (m - mv[i - 1]) / (mv[i] - mv[i - 1]) * (bv[i] - bv[i - 1]);
  return bv[7];
}

bool IsGiantCode(SpectralTypeCode code) {
  const int lum = LuminosityOf(code);
  return (lum >= 8 && lum <= 35) || lum == 31;
}
bool IsDwarfCode(SpectralTypeCode code) {
  const int lum = LuminosityOf(code);
  return lum == 40 || lum == 45 || lum == 50 || lum == 51;
}

struct Draw {
  SpectralTypeCode code;
  float bv0, ebv;
  bool giant;
};

struct Model {
  std::array<double, kMvCount> giantFraction{};
  // [band][V bin] -> kDraws draws
  std::vector<std::vector<std::vector<Draw>>> table;
  const DwarfSequence *dwarfs = nullptr;
};

Model &TheModel() {
  static Model m;
  return m;
}

double DwarfColour(const DwarfSequence &seq, double mv) { return seq.BVFromMv(mv); }

} // namespace

double DwarfSequence::BVFromMv(double mv) const {
  if (rows_.empty()) return 0.6;
  if (mv <= rows_.front().mv) return rows_.front().bv;
  for (size_t i = 1; i < rows_.size(); ++i)
    if (rows_[i].mv >= mv && rows_[i].mv > rows_[i - 1].mv) {
      const Row &a = rows_[i - 1], &b = rows_[i];
      return a.bv + (mv - a.mv) / (b.mv - a.mv) * (b.bv - a.bv);
    }
  return rows_.back().bv;
}

std::vector<double> GiantFractionByMv(const std::vector<BuildStar> &hipparcos, double &mvFirst, double &mvStep) {
  mvFirst = -3.0;
  mvStep = 0.5;
  const int n = 17; // -3.0 .. +5.0
  std::vector<double> giants(n, 0), all(n, 0);
  for (const BuildStar &s : hipparcos) {
    if (s.origin != StarOrigin::Hipparcos || s.distance <= 0 || s.distance > 200) continue;
    if (s.flags & kLuminosityAssigned || s.code == 0) continue;
    const bool g = IsGiantCode(s.code), d = IsDwarfCode(s.code);
    if (!g && !d) continue;
    const double mv = s.v - 5 * std::log10(static_cast<double>(s.distance)) + 5;
    const int i = static_cast<int>(std::floor((mv - mvFirst) / mvStep));
    if (i < 0 || i >= n) continue;
    all[i] += 1;
    giants[i] += g ? 1 : 0;
  }
  std::vector<double> f(n, 0);
  for (int i = 0; i < n; ++i) f[i] = all[i] >= 5 ? giants[i] / all[i] : -1;
  // Sparse bins: the brightest bins take the nearest filled one; the faint end falls to no giants.
  for (int i = 1; i < n; ++i)
    if (f[i] < 0) f[i] = f[i - 1] < 0 ? 0 : f[i - 1] * 0.5;
  for (int i = n - 2; i >= 0; --i)
    if (f[i] < 0) f[i] = f[i + 1];
  for (double &x : f) x = std::max(x, 0.0);
  return f;
}

void BuildPopulationModel(const DwarfSequence &dwarfs, const std::vector<BuildStar> &hipparcos, PopulationReport &report) {
  Model &m = TheModel();
  m.dwarfs = &dwarfs;
  double first, step;
  const std::vector<double> frac = GiantFractionByMv(hipparcos, first, step);
  for (int k = 0; k < kMvCount; ++k) {
    const double mv = kMvMin + k * kMvStep;
    const double x = (mv - first) / step - 0.5;
    if (x <= 0) m.giantFraction[k] = frac.front();
    else if (x >= frac.size() - 1) m.giantFraction[k] = mv > 5.5 ? 0.0 : frac.back();
    else {
      const int i = static_cast<int>(x);
      m.giantFraction[k] = frac[i] + (x - i) * (frac[i + 1] - frac[i]);
    }
  }
  report.giantFractionMv0 = m.giantFraction[static_cast<int>((0.0 - kMvMin) / kMvStep)];
  report.giantFractionMv2 = m.giantFraction[static_cast<int>((2.0 - kMvMin) / kMvStep)];

  // Distances: logarithmic steps from 1 pc to 30 kpc.
  constexpr int kDist = 400;
  std::vector<double> dist(kDist), dd(kDist);
  for (int i = 0; i < kDist; ++i) {
    const double l0 = std::log(1.0) + (std::log(30000.0) - std::log(1.0)) * i / kDist;
    const double l1 = std::log(1.0) + (std::log(30000.0) - std::log(1.0)) * (i + 1) / kDist;
    dist[i] = std::exp(0.5 * (l0 + l1));
    dd[i] = std::exp(l1) - std::exp(l0);
  }
  UniformRandom rng(0x504F5055u);
  m.table.assign(kBandCentres.size(), std::vector<std::vector<Draw>>(kVBins));
  for (size_t band = 0; band < kBandCentres.size(); ++band) {
    const double sinB = std::sin(kBandCentres[band] * kPi / 180.0);
    // Weights of (kind, Mv, distance) by V bin.
    struct Cell {
      int kind, mv, d;
      double w;
    };
    std::vector<std::vector<Cell>> cells(kVBins);
    for (int kind = 0; kind < 2; ++kind)
      for (int k = 0; k < kMvCount; ++k) {
        const double mv = kMvMin + k * kMvStep;
        const double g = m.giantFraction[k];
        const double share = kind == 1 ? g : 1.0 - g;
        if (share <= 0) continue;
        const double h = kind == 1 ? kGiantScaleHeight : DwarfScaleHeight(mv);
        const double phi = LuminosityFunction(mv) * share;
        for (int i = 0; i < kDist; ++i) {
          const double v = mv + 5 * std::log10(dist[i]) - 5 + Extinction(dist[i], sinB);
          const int bin = static_cast<int>(std::floor((v - kVFirst) / kVBin));
          if (bin < 0 || bin >= kVBins) continue;
          const double w = phi * dist[i] * dist[i] * dd[i] * std::exp(-dist[i] * sinB / h);
          if (w > 0) cells[bin].push_back({kind, k, i, w});
        }
      }
    for (int bin = 0; bin < kVBins; ++bin) {
      std::vector<double> cum;
      double total = 0;
      for (const Cell &c : cells[bin]) cum.push_back(total += c.w);
      int giants = 0;
      for (int j = 0; j < kDraws && total > 0; ++j) {
        const double u = rng.Next() * total;
        const size_t i = std::min<size_t>(std::lower_bound(cum.begin(), cum.end(), u) - cum.begin(), cells[bin].size() - 1);
        const Cell &c = cells[bin][i];
        const double mv = kMvMin + (c.mv + rng.Next() - 0.5) * kMvStep;
        const bool giant = c.kind == 1;
        double bv0 = giant ? GiantColour(mv) : DwarfColour(dwarfs, mv);
        bv0 += 0.03 * (rng.Next() + rng.Next() + rng.Next() - 1.5); // the sequences' own width
        const double ebv = Extinction(dist[c.d], sinB) / kAVPerEBV;
        m.table[band][bin].push_back({TypeFromColour(bv0, giant), static_cast<float>(bv0), static_cast<float>(ebv), giant});
        giants += giant;
      }
      if (band == kBandCentres.size() - 1 && bin == static_cast<int>((11.0 - kVFirst) / kVBin))
        report.giantFractionV11Pole = static_cast<double>(giants) / kDraws;
      if (band == 0 && bin == static_cast<int>((11.0 - kVFirst) / kVBin))
        report.giantFractionV11Plane = static_cast<double>(giants) / kDraws;
    }
  }
}

void DrawPopulationStar(double v, double bDeg, UniformRandom &rng, BuildStar &s) {
  const Model &m = TheModel();
  const double ab = std::min(std::fabs(bDeg), 90.0);
  // Between the two nearest bands, chosen in proportion, so that nothing steps at a band's edge.
  size_t band = 0;
  while (band + 1 < kBandCentres.size() && kBandCentres[band + 1] < ab) ++band;
  if (band + 1 < kBandCentres.size() && ab > kBandCentres[band]) {
    const double t = (ab - kBandCentres[band]) / (kBandCentres[band + 1] - kBandCentres[band]);
    if (rng.Next() < t) ++band;
  }
  const int bin = std::clamp(static_cast<int>(std::floor((v - kVFirst) / kVBin)), 0, kVBins - 1);
  const std::vector<Draw> &draws = m.table[band][bin];
  const double u = rng.Next();
  if (draws.empty()) return;
  const Draw &d = draws[std::min<size_t>(static_cast<size_t>(u * draws.size()), draws.size() - 1)];
  s.code = d.code;
  const double bv = d.bv0 + d.ebv;
  s.bv = static_cast<int16_t>(std::lround(std::clamp(bv, -0.5, 3.5) * 1000.0));
  s.ub = static_cast<int16_t>(std::lround((IntrinsicColours(d.code).second + kEUBPerEBV * d.ebv) * 1000.0));
  s.flags = kSpectralTypeAssigned | kLuminosityAssigned | kBMinusVAssigned | kUMinusBAssigned;
}

bool PopulationModelReady() { return !TheModel().table.empty(); }

} // namespace stelo::databuild
