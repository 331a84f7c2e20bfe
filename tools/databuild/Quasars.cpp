// The quasar and variable-star catalogue builders: the Véron-Cetty & Véron (2010) quasars with the SDSS DR14 quasars, and the GCVS variables that are Hipparcos stars.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "DataBuild.h"
#include "foundations/PathUt.h"
#include "sky/GlxyCat.h"

namespace stelo::databuild {

namespace {

constexpr double kDeg = std::numbers::pi / 180;

double SeparationArcsec(double ra1, double dec1, double ra2, double dec2) {
  const double s = std::sin((dec2 - dec1) * kDeg / 2), t = std::sin((ra2 - ra1) * kDeg / 2);
  const double h = s * s + std::cos(dec1 * kDeg) * std::cos(dec2 * kDeg) * t * t;
  return 2 * std::asin(std::sqrt(std::min(1.0, h))) / kDeg * 3600;
}

// The catalogue's style of SDSS quasar names: "SDSS J" + hours, minutes and tenths + sign, degrees, minutes.
std::string SdssQuasarName(double raDeg, double decDeg) {
  const double raTenthMin = std::floor(raDeg / 15 * 600 + 1e-9);
  const int h = static_cast<int>(raTenthMin / 600) % 24, m = static_cast<int>(std::fmod(raTenthMin, 600) / 10),
            t = static_cast<int>(std::fmod(raTenthMin, 10));
  const double decMin = std::floor(std::fabs(decDeg) * 60 + 1e-9);
  char buf[40];
  std::snprintf(buf, sizeof buf, "SDSS J%02d%02d%d%c%02d%02d", h, m, t, decDeg < 0 ? '-' : '+',
                static_cast<int>(decMin / 60), static_cast<int>(std::fmod(decMin, 60)));
  return buf;
}

struct BuildQuasar {
  QSOCatRec rec;
  double raDeg = 0, decDeg = 0;
  bool sdssZ = false;
};

// Greek letters of GCVS names written as the catalogue's three-letter abbreviations.
std::string GreekToLatin(const std::string &utf8) {
  static const char *const names[] = {"alf", "bet", "gam", "del", "eps", "zet", "eta", "tet",
                                      "iot", "kap", "lam", "mu.", "nu.", "ksi", "omi", "pi.",
                                      "rho", "sig", "sig", "tau", "ups", "phi", "khi", "psi", "ome"};
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xCE || c == 0xCF) {
      if (i + 1 < utf8.size()) {
        const int cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
        if (cp >= 0x3B1 && cp <= 0x3C9) {
          out += names[cp - 0x3B1];
          ++i;
          continue;
        }
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

} // namespace

QuasarReport BuildQuasarCatalogue(const BuildConfig &cfg) {
  QuasarReport report;
  std::vector<BuildQuasar> all;
  {
    GzLines in(cfg.sources / "quasars_veron" / "veron2010_quasars_stellarium.csv.gz");
    std::string line;
    std::vector<std::string> header, f;
    if (!in.next(line)) throw std::runtime_error("VCV: empty file");
    SplitCsv(line, header);
    const int cName = ColumnOf(header, "name"), cRA = ColumnOf(header, "ra_deg"), cDec = ColumnOf(header, "dec_deg"),
              cZ = ColumnOf(header, "z"), cV = ColumnOf(header, "vmag"), cBV = ColumnOf(header, "b_v");
    if (std::min({cName, cRA, cDec, cZ, cV, cBV}) < 0) throw std::runtime_error("VCV: missing columns");
    while (in.next(line)) {
      SplitCsv(line, f);
      BuildQuasar q;
      double ra, dec, z, v, bv;
      if (!ParseNumber(f[cRA], ra) || !ParseNumber(f[cDec], dec) || !ParseNumber(f[cZ], z) ||
          !ParseNumber(f[cV], v))
        continue;
      q.raDeg = ra;
      q.decDeg = dec;
      q.rec.name = f[cName].substr(0, 17);
      q.rec.ra = ra / 15;
      q.rec.dec = dec;
      q.rec.z = static_cast<float>(z);
      q.rec.v = static_cast<float>(v);
      if (ParseNumber(f[cBV], bv)) q.rec.bMinusV = static_cast<float>(bv);
      all.push_back(std::move(q));
    }
  }
  report.veron = static_cast<int>(all.size());

  // SDSS quasars: V, B - V and U - B from u, g, r by the quasar relations of Jester et al. (2005, AJ 130, 873,
  // z <= 2.1). The same quasar in both lists (within 5" and 0.05 in z) keeps the Véron name and V, and takes
  // the SDSS redshift and the colours the Véron list lacks.
  const std::vector<SdssObject> sdss = ReadSdss(cfg, "QSO");
  report.sdss = static_cast<int>(sdss.size());
  const size_t nVeron = all.size();
  for (const SdssObject &o : sdss) {
    const double v = o.g - 0.52 * (o.g - o.r) - 0.03, bv = 0.62 * (o.g - o.r) + 0.15, ub = 0.75 * (o.u - o.g) - 0.81;
    long match = -1;
    double best = 5;
    for (size_t i = 0; i < nVeron; ++i) {
      if (std::fabs(all[i].decDeg - o.decDeg) > 5.0 / 3600 || std::fabs(all[i].rec.z - o.z) >= 0.05) continue;
      const double sep = SeparationArcsec(all[i].raDeg, all[i].decDeg, o.raDeg, o.decDeg);
      if (sep < best) best = sep, match = static_cast<long>(i);
    }
    if (match >= 0) {
      QSOCatRec &r = all[match].rec;
      r.z = static_cast<float>(o.z);
      if (r.bMinusV >= 30) r.bMinusV = static_cast<float>(bv);
      r.uMinusB = static_cast<float>(ub);
      ++report.sdssMatched;
      continue;
    }
    BuildQuasar q;
    q.raDeg = o.raDeg;
    q.decDeg = o.decDeg;
    q.rec.name = SdssQuasarName(o.raDeg, o.decDeg);
    q.rec.ra = o.raDeg / 15;
    q.rec.dec = o.decDeg;
    q.rec.z = static_cast<float>(o.z);
    q.rec.v = static_cast<float>(v);
    q.rec.bMinusV = static_cast<float>(bv);
    q.rec.uMinusB = static_cast<float>(ub);
    all.push_back(std::move(q));
  }

  // Colours not measured: the mean of the known values, flagged as assigned.
  double sumBV = 0, sumUB = 0;
  int nBV = 0, nUB = 0;
  for (const BuildQuasar &q : all) {
    if (q.rec.bMinusV < 30) sumBV += q.rec.bMinusV, ++nBV;
    if (q.rec.uMinusB < 30) sumUB += q.rec.uMinusB, ++nUB;
  }
  report.meanBV = nBV ? sumBV / nBV : 0;
  report.meanUB = nUB ? sumUB / nUB : 0;
  std::vector<QSOCatRec> recs;
  for (BuildQuasar &q : all) {
    if (q.rec.bMinusV >= 30) q.rec.bMinusV = static_cast<float>(report.meanBV), q.rec.bvAssigned = true, ++report.bvAssigned;
    if (q.rec.uMinusB >= 30) q.rec.uMinusB = static_cast<float>(report.meanUB), q.rec.ubAssigned = true, ++report.ubAssigned;
    recs.push_back(std::move(q.rec));
  }
  std::sort(recs.begin(), recs.end(), [](const QSOCatRec &a, const QSOCatRec &b) {
    return a.ra != b.ra ? a.ra < b.ra : a.dec < b.dec;
  });
  std::string bytes;
  for (const QSOCatRec &r : recs) WriteQSOCatRec(bytes, r);
  report.written = static_cast<int>(recs.size());
  const std::string path = ProgramPath(cfg.programDir.string()) + kQuasarCatalogueName;
  if (WriteFileAtomically(path, bytes) != 0) throw std::runtime_error("cannot write " + path);
  std::ofstream manifest(cfg.programDir / "CGSC" / "MANIFEST.TXT", std::ios::binary | std::ios::app);
  manifest << "\r\n" << kQuasarCatalogueName << "\t" << recs.size() << "\t" << bytes.size() << "\r\n";
  return report;
}

int BuildVariableStarCatalogue(const BuildConfig &cfg) {
  GzLines in(cfg.sources / "variables_gcvs" / "gcvs_hip.csv.gz");
  std::string line;
  std::vector<std::string> header, f;
  if (!in.next(line)) throw std::runtime_error("GCVS: empty file");
  SplitCsv(line, header);
  const int cName = ColumnOf(header, "gcvs_name"), cType = ColumnOf(header, "var_type"),
            cMax = ColumnOf(header, "mag_max"), cFlag = ColumnOf(header, "mag_min_flag"),
            cMin = ColumnOf(header, "mag_min1"), cBand = ColumnOf(header, "phot_band"),
            cEpoch = ColumnOf(header, "epoch_jd"), cPeriod = ColumnOf(header, "period_d"),
            cRise = ColumnOf(header, "rise_or_eclipse_pct"), cSp = ColumnOf(header, "sptype_gcvs"),
            cRA = ColumnOf(header, "ra_deg"), cDec = ColumnOf(header, "dec_deg"), cCat = ColumnOf(header, "vmag_cat");
  if (std::min({cName, cType, cMax, cFlag, cMin, cBand, cEpoch, cPeriod, cRise, cSp, cRA, cDec, cCat}) < 0)
    throw std::runtime_error("GCVS: missing columns");
  std::vector<VarStarCatRec> recs;
  while (in.next(line)) {
    SplitCsv(line, f);
    VarStarCatRec v;
    double ra, dec, x;
    if (!ParseNumber(f[cRA], ra) || !ParseNumber(f[cDec], dec)) continue;
    // Two stars have no GCVS maximum: their Hipparcos V stands for it.
    if (!ParseNumber(f[cMax], x) && !ParseNumber(f[cCat], x)) continue;
    v.name = GreekToLatin(f[cName]).substr(0, 10);
    v.ra = ra / 15;
    v.dec = dec;
    v.VarType = f[cType].substr(0, 10);
    v.MaxMag = static_cast<float>(x);
    if (ParseNumber(f[cMin], x)) {
      v.MinMag = static_cast<float>(x);
      // GCVS: the minimum column holds an amplitude when its flag is 1.
      if (f[cFlag] == "1") v.MinFlag = '(';
    } else {
      v.MinMag = v.MaxMag;
    }
    std::string band = f[cBand];
    if (!band.empty()) band[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(band[0])));
    v.MagBand = band.substr(0, 2);
    if (ParseNumber(f[cEpoch], x)) v.Epoch = x;
    if (ParseNumber(f[cPeriod], x)) v.Period = x;
    if (ParseNumber(f[cRise], x)) v.RisePct = static_cast<int16_t>(std::lround(x));
    v.SpecText = f[cSp].substr(0, 17);
    recs.push_back(std::move(v));
  }
  std::sort(recs.begin(), recs.end(), [](const VarStarCatRec &a, const VarStarCatRec &b) {
    return a.ra != b.ra ? a.ra < b.ra : a.dec < b.dec;
  });
  std::string bytes;
  for (const VarStarCatRec &r : recs) WriteVarStarCatRec(bytes, r);
  const std::string path = ProgramPath(cfg.programDir.string()) + kVariableCatalogueName;
  if (WriteFileAtomically(path, bytes) != 0) throw std::runtime_error("cannot write " + path);
  std::ofstream manifest(cfg.programDir / "CGSC" / "MANIFEST.TXT", std::ios::binary | std::ios::app);
  manifest << "\r\n" << kVariableCatalogueName << "\t" << recs.size() << "\t" << bytes.size() << "\r\n";
  return static_cast<int>(recs.size());
}

} // namespace stelo::databuild
