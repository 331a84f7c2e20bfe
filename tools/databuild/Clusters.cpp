// The star catalogue builder: open-cluster members from Gaia DR2, completed along their isochrones.
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "DataBuild.h"
#include "SkyIndex.h"
#include "catalogue_tools/FlMrgDlg.h"

namespace stelo::databuild {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
// Gaia DR2 positions are at epoch J2015.5; the catalogue's at J2000.0.
constexpr double kGaiaDr2EpochOffset = 15.5;
// Modelled members are added down to this V.
constexpr double kClusterModelLimit = 17.0;
constexpr double kBinWidth = 0.5;

struct DiasRow {
  double ra = 0, dec = 0, diam = 0, dist = 0, ebv = -1, logAge = 0, feh = 0;
  bool haveFeh = false;
};

struct GaiaParams {
  double dm = 0, logAge = 0, feh = 0, ebv = -1;
  bool haveFeh = false;
};

struct MeanAstrometry {
  double ra = 0, dec = 0, plx = 0, pmra = 0, pmdec = 0;
};

struct Member {
  double ra, dec, g, bp, rp, pmra, pmdec;
  bool haveBpRp, havePm;
  std::string sourceId; // Gaia DR2 source_id
};

std::string DiasName(const std::string &gaia);

// Measured B and V of a member, by its Gaia DR2 source_id.
struct MeasuredBV {
  double b, v;
};

// The measured photometry of a cluster, cross-matched to its Gaia members (see PROVENANCE.md): M67 from
// a SIMBAD compilation, NGC 188 from Stetson's CCD photometry.
std::map<std::string, MeasuredBV> ReadMeasuredBV(const std::filesystem::path &file) {
  std::map<std::string, MeasuredBV> out;
  GzLines in(file);
  std::string line;
  std::vector<std::string> h, f;
  if (!in.next(line)) return out;
  SplitCsv(line, h);
  const int cB = ColumnOf(h, "bmag"), cV = ColumnOf(h, "vmag"), cMember = ColumnOf(h, "gaia2018_member"),
            cId = ColumnOf(h, "gaia_dr2_source_id");
  while (in.next(line)) {
    SplitCsv(line, f);
    double b, v, member;
    if (cId < 0 || cId >= static_cast<int>(f.size()) || f[cId].empty()) continue;
    if (!ParseNumber(f[cMember], member) || member != 1) continue;
    if (!ParseNumber(f[cB], b) || !ParseNumber(f[cV], v)) continue;
    out.emplace(f[cId], MeasuredBV{b, v});
  }
  return out;
}

// The name a cluster goes by in the cluster list (the Gaia list's names are compact).
std::string ListName(const std::string &gaia) {
  static const std::map<std::string, std::string> named = {
      {"Pleiades", "Pleiades (M45)"},    {"Hyades", "Hyades (Melotte 25)"},{"Praesepe", "Praesepe (M44)"},  {"alphaPer", "alpha Persei"},
      {"ComaBer", "Coma Berenices"},     {"NGC2682", "NGC 2682 (M67)"},   {"NGC2168", "NGC 2168 (M35)"},
      {"NGC0869", "NGC 869 (h Per)"},    {"NGC0884", "NGC 884 (chi Per)"}, {"NGC6475", "NGC 6475 (M7)"},
      {"NGC6405", "NGC 6405 (M6)"},      {"NGC2422", "NGC 2422 (M47)"},   {"NGC2437", "NGC 2437 (M46)"},
      {"NGC2548", "NGC 2548 (M48)"},     {"NGC1039", "NGC 1039 (M34)"},   {"NGC2451", "NGC 2451A"},
      {"NGC2632", "Praesepe (M44)"}};
  auto it = named.find(gaia);
  if (it != named.end()) return it->second;
  return DiasName(gaia);
}

// The Dias catalogue's name of a cluster of the Gaia DR2 member lists.
std::string DiasName(const std::string &gaia) {
  static const std::map<std::string, std::string> named = {
      {"Hyades", "Melotte 25"},     {"ComaBer", "Melotte 111"}, {"Pleiades", "Melotte 22"},
      {"Praesepe", "NGC 2632"},     {"alphaPer", "Melotte 20"}, {"IC2391", "IC 2391"},
      {"IC2602", "IC 2602"},        {"Blanco1", "Blanco 1"},    {"NGC2451", "NGC 2451A"},
      {"Coll140", "Collinder 140"}, {"Trump02", "Trumpler 2"},  {"Trump10", "Trumpler 10"},
      {"Stock2", "Stock 2"}};
  auto it = named.find(gaia);
  if (it != named.end()) return it->second;
  for (const char *prefix : {"NGC", "IC"}) {
    std::string p = prefix;
    if (gaia.rfind(p, 0) == 0) {
      size_t i = p.size();
      while (i < gaia.size() && gaia[i] == '0') ++i;
      return p + " " + gaia.substr(i);
    }
  }
  return gaia;
}

std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path &file, std::vector<std::string> &header) {
  GzLines in(file);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  if (!in.next(line)) return rows;
  SplitCsv(line, header);
  std::vector<std::string> f;
  while (in.next(line)) {
    if (line.empty()) continue;
    SplitCsv(line, f);
    rows.push_back(f);
  }
  return rows;
}

double Num(const std::vector<std::string> &row, int c, double fallback = NAN) {
  double v;
  if (c < 0 || c >= static_cast<int>(row.size()) || !ParseNumber(row[c], v)) return fallback;
  return v;
}

std::map<std::string, MeanAstrometry> ReadMeanAstrometry(const std::filesystem::path &file, const char *raCol,
                                                         const char *decCol) {
  std::vector<std::string> h;
  auto rows = ReadCsv(file, h);
  int cName = ColumnOf(h, "Cluster"), cRa = ColumnOf(h, raCol), cDec = ColumnOf(h, decCol), cPlx = ColumnOf(h, "plx"),
      cPmRa = ColumnOf(h, "pmRA"), cPmDe = ColumnOf(h, "pmDE");
  std::map<std::string, MeanAstrometry> out;
  for (auto &r : rows) {
    if (cName < 0 || cName >= static_cast<int>(r.size())) continue;
    out[r[cName]] = {Num(r, cRa), Num(r, cDec), Num(r, cPlx, 0), Num(r, cPmRa, 0), Num(r, cPmDe, 0)};
  }
  return out;
}

// Kroupa (2001) initial mass function, dN/dm up to a constant.
double Kroupa(double m) { return m < 0.5 ? 2.0 * std::pow(m, -1.3) : std::pow(m, -2.3); }

// The cluster's main sequence at its distance and reddening: V, B-V and U-B as functions of mass, up to
// the turn-off (the brightest point before the isochrone turns to lower temperatures and gravities).
struct ApparentSequence {
  std::vector<double> mass, v, bv, ub, logG;
  // Linear interpolation in mass.
  void at(double m, double &V, double &BV, double &UB) const {
    size_t i = std::upper_bound(mass.begin(), mass.end(), m) - mass.begin();
    i = std::clamp<size_t>(i, 1, mass.size() - 1);
    double t = (m - mass[i - 1]) / (mass[i] - mass[i - 1]);
    V = v[i - 1] + t * (v[i] - v[i - 1]);
    BV = bv[i - 1] + t * (bv[i] - bv[i - 1]);
    UB = ub[i - 1] + t * (ub[i] - ub[i - 1]);
  }
};

ApparentSequence MainSequence(const Isochrone &iso, double dm, double ebv, bool wholeIsochrone) {
  ApparentSequence s;
  double av = kAVPerEBV * ebv;
  double brightest = 99;
  for (const auto &p : iso.points) {
    double V = p.mv + dm + av;
    if (!wholeIsochrone) {
      // The main sequence ends where the stars stop getting brighter with mass (the turn-off) or leave it.
      if (V > brightest + 0.05 || p.logG < 3.6) break;
      if (!s.mass.empty() && p.mass <= s.mass.back()) continue;
    }
    brightest = std::min(brightest, V);
    s.mass.push_back(p.mass);
    s.v.push_back(V);
    s.bv.push_back(p.bv + ebv);
    s.ub.push_back(p.ub + kEUBPerEBV * ebv);
    s.logG.push_back(p.logG);
  }
  return s;
}

// V, B-V and log g of a member known by its G only: the isochrone point whose G matches, the main
// sequence first (the faintest crossing), else the evolved stars.
bool MatchByG(const ApparentSequence &whole, double g, double &V, double &BV, double &logG) {
  size_t n = whole.mass.size();
  if (n < 2) return false;
  auto gOf = [&](size_t i) { return whole.v[i] + GaiaGMinusVFromBV(whole.bv[i]); };
  for (size_t i = 1; i < n; ++i) {
    double g0 = gOf(i - 1), g1 = gOf(i);
    if ((g0 - g) * (g1 - g) <= 0 && g0 != g1) {
      double t = (g - g0) / (g1 - g0);
      BV = whole.bv[i - 1] + t * (whole.bv[i] - whole.bv[i - 1]);
      V = g - GaiaGMinusVFromBV(BV);
      logG = whole.logG[i - 1] + t * (whole.logG[i] - whole.logG[i - 1]);
      return true;
    }
  }
  // Outside the isochrone's range: the nearest end.
  size_t best = 0;
  for (size_t i = 1; i < n; ++i)
    if (std::fabs(gOf(i) - g) < std::fabs(gOf(best) - g)) best = i;
  BV = whole.bv[best];
  V = g - GaiaGMinusVFromBV(BV);
  logG = whole.logG[best];
  return true;
}

int16_t X1000(double c) { return static_cast<int16_t>(std::lround(std::clamp(c, -9.999, 9.999) * 1000.0)); }

// Type, U-B and flags of a cluster star of (observed) B-V, from its dereddened colour.
void TypeAndUB(BuildStar &s, double bvObs, double ebv, bool giant) {
  double bv0 = bvObs - ebv;
  s.code = TypeFromColour(bv0, giant);
  s.bv = X1000(bvObs);
  s.ub = X1000(IntrinsicColours(s.code).second + kEUBPerEBV * ebv);
  // U-B is the type's intrinsic colour plus reddening: modelled, so flagged as assigned.
  s.flags = kSpectralTypeAssigned | kLuminosityAssigned | kUMinusBAssigned;
}

} // namespace

void AddClusters(const BuildConfig &cfg, std::vector<BuildStar> &stars, std::vector<ClusterReport> &report) {
  const auto dir = cfg.sources / "clusters";
  DwarfSequence dwarfs;
  if (!dwarfs.Load(cfg.sources / "calibrations" / "EEM_dwarf_UBVIJHK_colors_Teff.txt"))
    throw std::runtime_error("cannot read the dwarf colour sequence");

  // Dias et al. parameters.
  std::map<std::string, DiasRow> dias;
  {
    std::vector<std::string> h;
    auto rows = ReadCsv(dir / "dias2002_v3.5_open_clusters.csv", h);
    int cName = ColumnOf(h, "cluster"), cRa = ColumnOf(h, "ra_deg"), cDec = ColumnOf(h, "dec_deg"),
        cDiam = ColumnOf(h, "diam_arcmin"), cDist = ColumnOf(h, "dist_pc"), cEbv = ColumnOf(h, "ebv"),
        cAge = ColumnOf(h, "log_age"), cFeh = ColumnOf(h, "feh");
    for (auto &r : rows) {
      DiasRow d;
      d.ra = Num(r, cRa);
      d.dec = Num(r, cDec);
      d.diam = Num(r, cDiam, 10);
      d.dist = Num(r, cDist, 0);
      d.ebv = Num(r, cEbv, -1);
      d.logAge = Num(r, cAge, 0);
      d.feh = Num(r, cFeh, 0);
      d.haveFeh = !std::isnan(Num(r, cFeh));
      dias[r[cName]] = d;
    }
  }
  // Gaia Collaboration (Babusiaux et al. 2018) cluster parameters and mean astrometry.
  std::map<std::string, GaiaParams> params;
  {
    std::vector<std::string> h;
    auto rows = ReadCsv(dir / "gaia2018_cluster_params_tab2.csv", h);
    int cName = ColumnOf(h, "cluster"), cDm = ColumnOf(h, "dist_modulus"), cAge = ColumnOf(h, "log_age"),
        cFeh = ColumnOf(h, "feh"), cEbv = ColumnOf(h, "ebv");
    for (auto &r : rows) {
      GaiaParams p{Num(r, cDm, 0), Num(r, cAge, 0), Num(r, cFeh, 0), Num(r, cEbv, -1), !std::isnan(Num(r, cFeh))};
      std::string name = r[cName];
      if (name == "NGC2451A") name = "NGC2451";
      params[name] = p;
    }
  }
  std::map<std::string, std::map<std::string, MeasuredBV>> measured;
  measured["NGC2682"] = ReadMeasuredBV(dir / "m67_simbad_bv.csv");
  measured["NGC0188"] = ReadMeasuredBV(dir / "ngc188_stetson_bv.csv");
  auto mean3 = ReadMeanAstrometry(dir / "gaia2018_nearby_cluster_mean_astrometry_tab3.csv", "RA_ICRS", "DE_ICRS");
  auto mean4 = ReadMeanAstrometry(dir / "gaia2018_distant_cluster_mean_astrometry_tab4.csv", "RAJ2000", "DEJ2000");

  // Members, grouped by cluster in the order of the file.
  std::vector<std::string> order;
  std::map<std::string, std::vector<Member>> members;
  {
    GzLines in(dir / "gaia2018_cluster_members.csv.gz");
    std::string line;
    std::vector<std::string> h, f;
    in.next(line);
    SplitCsv(line, h);
    int cName = ColumnOf(h, "cluster"), cRa = ColumnOf(h, "ra_deg"), cDec = ColumnOf(h, "dec_deg"),
        cG = ColumnOf(h, "gmag"), cBp = ColumnOf(h, "bpmag"), cRp = ColumnOf(h, "rpmag"),
        cPmRa = ColumnOf(h, "pmra_masyr"), cPmDe = ColumnOf(h, "pmdec_masyr"),
        cId = ColumnOf(h, "gaia_dr2_source_id");
    while (in.next(line)) {
      SplitCsv(line, f);
      Member m;
      m.ra = Num(f, cRa);
      m.dec = Num(f, cDec);
      m.g = Num(f, cG);
      m.bp = Num(f, cBp);
      m.rp = Num(f, cRp);
      m.pmra = Num(f, cPmRa);
      m.pmdec = Num(f, cPmDe);
      if (std::isnan(m.ra) || std::isnan(m.dec) || std::isnan(m.g)) continue;
      m.haveBpRp = !std::isnan(m.bp) && !std::isnan(m.rp);
      m.havePm = !std::isnan(m.pmra) && !std::isnan(m.pmdec);
      if (cId >= 0 && cId < static_cast<int>(f.size())) m.sourceId = f[cId];
      if (!members.count(f[cName])) order.push_back(f[cName]);
      members[f[cName]].push_back(m);
    }
  }

  // The catalogue stars, for the cross-match.
  SkyIndex catIndex(kMatchCellDeg);
  for (uint32_t i = 0; i < stars.size(); ++i) catIndex.add(stars[i].ra * 15.0, stars[i].dec, i);
  std::vector<char> removeStar(stars.size(), 0);
  std::vector<BuildStar> added;

  uint64_t clusterSeed = 0;
  for (const std::string &name : order) {
    ++clusterSeed;
    const auto &list = members[name];
    ClusterReport rep;
    rep.name = name;
    const DiasRow *d = nullptr;
    if (auto it = dias.find(DiasName(name)); it != dias.end()) d = &it->second;
    const GaiaParams *gp = nullptr;
    if (auto it = params.find(name); it != params.end()) gp = &it->second;
    const MeanAstrometry *ma = nullptr;
    if (auto it = mean3.find(name); it != mean3.end()) ma = &it->second;
    else if (auto it4 = mean4.find(name); it4 != mean4.end()) ma = &it4->second;

    // Distance: the Gaia distance modulus, else the mean parallax, else Dias.
    double dist = 0;
    if (gp && gp->dm > 0) dist = std::pow(10.0, gp->dm / 5 + 1);
    else if (ma && ma->plx > 0) dist = 1000.0 / ma->plx;
    else if (d) dist = d->dist;
    // Age, reddening and metallicity: the Gaia DR2 fits (Table 2) first, then Dias.
    double ebv = gp && gp->ebv >= 0 ? gp->ebv : (d && d->ebv >= 0 ? d->ebv : 0.0);
    double logAge = gp && gp->logAge > 0 ? gp->logAge : (d && d->logAge > 0 ? d->logAge : 8.5);
    double feh = gp && gp->haveFeh ? gp->feh : (d && d->haveFeh ? d->feh : 0.0);
    rep.paramSource = gp ? "Gaia DR2" : (d ? "Dias" : "none");
    rep.feh = feh;
    double diam = d ? d->diam : 20.0;
    double cRa = ma ? ma->ra : (d ? d->ra : list.front().ra), cDec = ma ? ma->dec : (d ? d->dec : list.front().dec);
    if (dist <= 0) continue;
    const double dm = 5 * std::log10(dist) - 5;
    rep.distance = dist;
    rep.ebv = ebv;
    rep.logAge = logAge;
    rep.isochrone = IsochroneFileForFeH(feh, logAge);
    Isochrone iso;
    if (!ReadIsochrone(cfg.sources / "isochrones_padova" / rep.isochrone, logAge, iso))
      throw std::runtime_error("cannot read isochrone " + rep.isochrone);
    const ApparentSequence ms = MainSequence(iso, dm, ebv, false);
    const ApparentSequence whole = MainSequence(iso, dm, ebv, true);
    rep.ra = cRa;
    rep.dec = cDec;
    rep.diameter = diam;
    rep.turnoffBV = ms.bv.empty() ? 0.0 : ms.bv.back() - ebv;
    const std::map<std::string, MeasuredBV> *photometry = nullptr;
    if (auto it = measured.find(name); it != measured.end() && !it->second.empty()) photometry = &it->second;
    const int16_t distance = static_cast<int16_t>(std::min<long>(std::lround(dist), 32767));

    std::vector<double> observedV;
    std::vector<BuildStar> clusterStars;
    for (const Member &m : list) {
      BuildStar s;
      s.origin = StarOrigin::ClusterMember;
      s.clusterStar = true;
      s.distance = distance;
      // Back to epoch J2000.0 with the star's own proper motion, else the cluster's mean motion.
      double pmra = m.havePm ? m.pmra : (ma ? ma->pmra : 0), pmdec = m.havePm ? m.pmdec : (ma ? ma->pmdec : 0);
      double dec = m.dec - kGaiaDr2EpochOffset * pmdec / 3.6e6;
      double ra = m.ra - kGaiaDr2EpochOffset * pmra / 3.6e6 / std::max(std::cos(m.dec * kDegToRad), 1e-6);
      s.ra = std::fmod(ra / 15.0 + 48.0, 24.0);
      s.dec = dec;
      const MeasuredBV *bv = nullptr;
      if (photometry && !m.sourceId.empty())
        if (auto it = photometry->find(m.sourceId); it != photometry->end()) bv = &it->second;
      if (bv) {
        // Measured B and V: the real turnoff, giants, clump and blue stragglers.
        s.v = static_cast<float>(bv->v);
        const double bvObs = bv->b - bv->v;
        bool giant = (bvObs - ebv) > 0.75 && (bv->v - dm - kAVPerEBV * ebv) < 3.0;
        TypeAndUB(s, bvObs, ebv, giant);
        ++rep.measuredBV;
      } else if (m.haveBpRp) {
        double x = m.bp - m.rp;
        double v = m.g - GaiaGMinusVFromBpRp(x);
        double bv = dwarfs.BVFromBpRp(x - kEBpRpPerEBV * ebv) + ebv;
        s.v = static_cast<float>(v);
        bool giant = (bv - ebv) > 0.75 && (v - dm - kAVPerEBV * ebv) < 2.0;
        TypeAndUB(s, bv, ebv, giant);
        ++rep.withColours;
      } else {
        double v, bv, logG;
        if (!MatchByG(whole, m.g, v, bv, logG)) continue;
        s.v = static_cast<float>(v);
        TypeAndUB(s, bv, ebv, logG < 3.6);
        // The colours come from the isochrone, not from a measurement.
        s.flags |= kBMinusVAssigned | kUMinusBAssigned;
      }
      observedV.push_back(s.v);
      clusterStars.push_back(s);
    }
    rep.members = static_cast<int>(clusterStars.size());
    rep.name = ListName(name);
    if (rep.measuredBV > 0)
      rep.colourSource = name == "NGC2682" ? "B-V measured (SIMBAD)" : "B-V measured (Stetson)";
    else if (rep.withColours > 0)
      rep.colourSource = "B-V from Gaia BP-RP";
    else
      rep.colourSource = "B-V modelled from Gaia G";

    // Modelled members where the observed ones stop short: the Kroupa mass function along the main
    // sequence, normalised to the observed members in a 3-magnitude range above their completeness limit
    // (the 80th percentile of their V, at most V 16), fills the deficit per half-magnitude bin down to V 17.
    if (ms.mass.size() >= 3 && observedV.size() >= 20) {
      std::vector<double> sortedV = observedV;
      std::sort(sortedV.begin(), sortedV.end());
      double vHi = std::min(sortedV[sortedV.size() * 8 / 10], 16.0);
      double vLo = std::max(vHi - 3.0, ms.v.back());
      const int nBins = static_cast<int>(std::ceil((kClusterModelLimit - vLo) / kBinWidth));
      // The mass function on a fine logarithmic grid, binned by V.
      std::vector<double> gridM, gridW;
      double mLo = ms.mass.front(), mHi = ms.mass.back();
      for (double lm = std::log10(mLo); lm < std::log10(mHi); lm += 0.001) {
        double m = std::pow(10.0, lm + 0.0005);
        gridM.push_back(m);
        gridW.push_back(Kroupa(m) * m * std::log(10.0) * 0.001);
      }
      auto binOf = [&](double v) { return static_cast<int>(std::floor((v - vLo) / kBinWidth)); };
      std::vector<double> model(nBins > 0 ? nBins : 0, 0.0);
      double modelNorm = 0;
      for (size_t i = 0; i < gridM.size(); ++i) {
        double V, BV, UB;
        ms.at(gridM[i], V, BV, UB);
        if (V >= vLo && V < vHi) modelNorm += gridW[i];
        int b = binOf(V);
        if (b >= 0 && b < nBins) model[b] += gridW[i];
      }
      double observedNorm = 0;
      std::vector<double> observed(model.size(), 0.0);
      for (double v : observedV) {
        if (v >= vLo && v < vHi) observedNorm += 1;
        int b = binOf(v);
        if (b >= 0 && b < nBins) observed[b] += 1;
      }
      if (modelNorm > 0 && observedNorm >= 10) {
        double scale = observedNorm / modelNorm;
        UniformRandom rng(0x434C5500u + clusterSeed);
        double aPlummer = diam / 4.0 / 60.0; // degrees
        double rMax = diam / 60.0;
        for (int b = 0; b < nBins; ++b) {
          double deficit = scale * model[b] - observed[b];
          if (deficit <= 0) continue;
          int n = static_cast<int>(deficit);
          if (rng.Next() < deficit - n) ++n;
          // Masses of this bin, drawn by weight.
          std::vector<size_t> idx;
          std::vector<double> cum;
          double total = 0;
          for (size_t i = 0; i < gridM.size(); ++i) {
            double V, BV, UB;
            ms.at(gridM[i], V, BV, UB);
            if (binOf(V) != b) continue;
            total += gridW[i];
            idx.push_back(i);
            cum.push_back(total);
          }
          if (idx.empty()) continue;
          for (int k = 0; k < n; ++k) {
            double u = rng.Next() * total;
            size_t j = std::lower_bound(cum.begin(), cum.end(), u) - cum.begin();
            j = std::min(j, idx.size() - 1);
            double V, BV, UB;
            ms.at(gridM[idx[j]], V, BV, UB);
            if (V > kClusterModelLimit) continue;
            // Plummer profile seen on the sky, truncated at the catalogue's radius of the cluster.
            const double r = PlummerProjectedRadius(aPlummer, rMax, rng.Next());
            double theta = 2 * kPi * rng.Next();
            BuildStar s;
            s.origin = StarOrigin::ClusterModel;
            s.clusterStar = true;
            s.distance = distance;
            s.dec = std::clamp(cDec + r * std::sin(theta), -89.99999, 89.99999);
            double ra = cRa + r * std::cos(theta) / std::max(std::cos(s.dec * kDegToRad), 1e-3);
            s.ra = std::fmod(ra / 15.0 + 48.0, 24.0);
            s.v = static_cast<float>(V);
            s.code = TypeFromColour(BV - ebv, false);
            s.bv = X1000(BV);
            s.ub = X1000(UB);
            s.flags = kSpectralTypeAssigned | kLuminosityAssigned | kBMinusVAssigned | kUMinusBAssigned;
            clusterStars.push_back(s);
            ++rep.modelled;
          }
        }
      }
    }

    // Cross-match the real members with the catalogue: a Hipparcos star stays (and the member is dropped),
    // a Tycho star gives way to the member with its measured colours.
    for (BuildStar &s : clusterStars) {
      if (s.origin != StarOrigin::ClusterMember) {
        added.push_back(s);
        continue;
      }
      bool hipMatch = false;
      std::vector<uint32_t> tycho;
      catIndex.forNear(s.ra * 15.0, s.dec, kMatchRadiusArcsec / 3600.0, [&](uint32_t i) {
        if (std::fabs(stars[i].v - s.v) >= 1.0) return;
        if (stars[i].origin == StarOrigin::Hipparcos) {
          hipMatch = true;
          stars[i].clusterStar = true;
        } else if (stars[i].origin == StarOrigin::Tycho && !removeStar[i]) {
          tycho.push_back(i);
        }
      });
      if (hipMatch) {
        ++rep.matchedHip;
        continue;
      }
      for (uint32_t i : tycho) {
        removeStar[i] = 1;
        ++rep.replacedTycho;
      }
      added.push_back(s);
    }
    report.push_back(rep);
  }

  size_t w = 0;
  for (size_t i = 0; i < stars.size(); ++i)
    if (!removeStar[i]) stars[w++] = stars[i];
  stars.resize(w);
  stars.insert(stars.end(), added.begin(), added.end());
}

} // namespace stelo::databuild
