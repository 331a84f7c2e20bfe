// The galaxy catalogue builder: OpenNGC, the 2MASS Redshift Survey and the SDSS DR14 galaxies, merged so that each galaxy appears once, written with its hour index.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <stdexcept>

#include "DataBuild.h"
#include "foundations/PathUt.h"
#include "sky/GlxyCat.h"

namespace stelo::databuild {

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// B - K of a galaxy by T (the 2MRS provenance's relation; 3.8 when the type is unknown).
double BMinusK(int T) {
  if (T == kGalaxyTypeUnknown) return 3.8;
  if (T <= 0) return 4.0;
  if (T <= 3) return 3.8;
  if (T <= 5) return 3.5;
  if (T <= 7) return 3.2;
  return 2.8;
}

double TypeBMinusV(int T) {
  float bv, ub;
  int32_t code;
  GalaxyTypeColours(T, bv, ub, code);
  return bv;
}

// The major diameter (arc minutes) of a galaxy of blue magnitude b: the ellipse of axis ratio 0.6 inside which
// a mean surface brightness of 23.0 B mag per square arc second gives that magnitude.
double DiameterFromB(double b) {
  const double areaArcsec2 = std::pow(10.0, (23.0 - b) / 2.5);
  return std::sqrt(areaArcsec2 * 4 / (std::numbers::pi * 0.6)) / 60.0;
}

void SplitOn(const std::string &line, char sep, std::vector<std::string> &out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    const size_t at = line.find(sep, start);
    out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return;
    start = at + 1;
  }
}

double SexagesimalValue(const std::string &text) {
  // "hh:mm:ss.ss" or "+dd:mm:ss.s"
  std::vector<std::string> parts;
  SplitOn(text, ':', parts);
  if (parts.size() != 3) return NAN;
  const bool negative = !parts[0].empty() && parts[0][0] == '-';
  double a, b, c;
  if (!ParseNumber(parts[0], a) || !ParseNumber(parts[1], b) || !ParseNumber(parts[2], c)) return NAN;
  const double v = std::fabs(a) + b / 60 + c / 3600;
  return negative ? -v : v;
}

// OpenNGC's Hubble type ("SBbc", "SABc", "E-S0", "S0-a", "IB", "S?") as T and bar character.
bool ParseHubble(std::string h, int &T, char &bar) {
  bar = ' ';
  while (!h.empty() && (h.back() == '?' || h.back() == ' ')) h.pop_back();
  if (h.empty()) return false;
  if (h == "E-S0") return T = -4, true;
  if (h == "E") return T = -5, true;
  if (h == "cE") return T = -6, true;
  if (h == "dE") return T = -5, true;
  if (h == "S0-a") return T = 0, true;
  if (h[0] == 'I') {
    if (h.rfind("IAB", 0) == 0) bar = 'X';
    else if (h.rfind("IB", 0) == 0) bar = 'B';
    T = 10;
    return true;
  }
  if (h[0] != 'S') return false;
  size_t i = 1;
  if (h.compare(1, 2, "AB") == 0) bar = 'X', i = 3;
  else if (h.compare(1, 1, "B") == 0) bar = 'B', i = 2;
  else if (h.compare(1, 1, "A") == 0) i = 2;
  const std::string stage = h.substr(i);
  static const std::map<std::string, int> stages{{"0-", -3}, {"0", -2}, {"0+", -1}, {"0-a", 0}, {"a", 1},
                                                 {"ab", 2},  {"b", 3},  {"bc", 4},  {"c", 5},   {"cd", 6},
                                                 {"d", 7},   {"dm", 8}, {"m", 9},   {"", 20}};
  const auto it = stages.find(stage);
  if (it == stages.end()) return false;
  T = it->second;
  return true;
}

// A coordinate designation of at most 11 characters: "hhmmss+ddmm".
std::string CoordinateName(double raDeg, double decDeg) {
  const double raSec = std::floor(raDeg / 15 * 3600 + 1e-9);
  const int h = static_cast<int>(raSec / 3600) % 24, m = static_cast<int>(std::fmod(raSec, 3600) / 60),
            s = static_cast<int>(std::fmod(raSec, 60));
  const double decMin = std::floor(std::fabs(decDeg) * 60 + 1e-9);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%c%02d%02d", h, m, s, decDeg < 0 ? '-' : '+',
                static_cast<int>(decMin / 60), static_cast<int>(std::fmod(decMin, 60)));
  return buf;
}

// A galaxy on its way into the catalogue, with the quality of its values (higher is better).
struct BuildGalaxy {
  GalaxyCatRec rec;
  double raDeg = 0, decDeg = 0;
  int magQuality = 0, zQuality = 0, sizeQuality = 0, typeQuality = 0;
};

double SeparationArcsec(double ra1, double dec1, double ra2, double dec2) {
  const double s = std::sin((dec2 - dec1) * kDeg / 2), t = std::sin((ra2 - ra1) * kDeg / 2);
  const double h = s * s + std::cos(dec1 * kDeg) * std::cos(dec2 * kDeg) * t * t;
  return 2 * std::asin(std::sqrt(std::min(1.0, h))) / kDeg * 3600;
}

// Positional look-up of the galaxies already taken: indices sorted by declination.
class DecIndex {
public:
  explicit DecIndex(const std::vector<BuildGalaxy> &g) : g_(g) {
    order_.resize(g.size());
    for (size_t i = 0; i < g.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return g[a].decDeg < g[b].decDeg; });
  }
  // The galaxy within radius (arc seconds) and |dz| < maxDz nearest to the position, or -1.
  long Match(double raDeg, double decDeg, double z, double radius, double maxDz) const {
    const double d = radius / 3600;
    auto lo = std::lower_bound(order_.begin(), order_.end(), decDeg - d,
                               [&](size_t i, double v) { return g_[i].decDeg < v; });
    long best = -1;
    double bestSep = radius;
    for (auto it = lo; it != order_.end() && g_[*it].decDeg <= decDeg + d; ++it) {
      const BuildGalaxy &c = g_[*it];
      if (std::fabs(c.rec.z - z) >= maxDz) continue;
      const double sep = SeparationArcsec(raDeg, decDeg, c.raDeg, c.decDeg);
      if (sep < bestSep) bestSep = sep, best = static_cast<long>(*it);
    }
    return best;
  }

private:
  const std::vector<BuildGalaxy> &g_;
  std::vector<size_t> order_;
};

// Takes the better-measured values of b into a (the same galaxy).
void Absorb(BuildGalaxy &a, const BuildGalaxy &b) {
  if (b.magQuality > a.magQuality) a.rec.mag = b.rec.mag, a.magQuality = b.magQuality;
  if (b.zQuality > a.zQuality) a.rec.z = b.rec.z, a.zQuality = b.zQuality;
  if (b.sizeQuality > a.sizeQuality) {
    a.rec.majorDiam = b.rec.majorDiam;
    a.rec.minorDiam = b.rec.minorDiam;
    a.rec.posAngle = b.rec.posAngle;
    a.sizeQuality = b.sizeQuality;
  }
  if (b.typeQuality > a.typeQuality) {
    a.rec.T = b.rec.T;
    a.rec.bar = b.rec.bar;
    a.rec.feature = b.rec.feature;
    a.typeQuality = b.typeQuality;
  }
}

void ReadOpenNGC(const BuildConfig &cfg, std::vector<BuildGalaxy> &out, GalaxyReport &report) {
  GzLines in(cfg.sources / "galaxies_openngc" / "OpenNGC_NGC.csv.gz");
  std::string line;
  std::vector<std::string> header, f;
  if (!in.next(line)) throw std::runtime_error("OpenNGC: empty file");
  SplitOn(line, ';', header);
  auto col = [&](const char *name) {
    const auto it = std::find(header.begin(), header.end(), name);
    if (it == header.end()) throw std::runtime_error(std::string("OpenNGC: no column ") + name);
    return static_cast<size_t>(it - header.begin());
  };
  const size_t cName = col("Name"), cType = col("Type"), cRA = col("RA"), cDec = col("Dec"), cMaj = col("MajAx"),
               cMin = col("MinAx"), cPA = col("PosAng"), cB = col("B-Mag"), cV = col("V-Mag"), cK = col("K-Mag"),
               cHub = col("Hubble"), cVel = col("RadVel"), cZ = col("Redshift");
  while (in.next(line)) {
    SplitOn(line, ';', f);
    if (f.size() < header.size() || f[cType] != "G") continue;
    ++report.openNGCGalaxies;
    BuildGalaxy g;
    const double ra = SexagesimalValue(f[cRA]), dec = SexagesimalValue(f[cDec]);
    if (!std::isfinite(ra) || !std::isfinite(dec)) continue;
    double z = 0, v;
    if (ParseNumber(f[cZ], v)) z = v;
    else if (ParseNumber(f[cVel], v)) z = v / 299792.458;
    if (z == 0) {
      ++report.openNGCWithoutZ;
      continue;
    }
    g.raDeg = ra * 15;
    g.decDeg = dec;
    g.rec.ra = ra;
    g.rec.dec = dec;
    g.rec.z = static_cast<float>(z);
    g.zQuality = 2;
    int T = kGalaxyTypeUnknown;
    char bar = ' ';
    if (ParseHubble(f[cHub], T, bar)) g.typeQuality = 2;
    else T = kGalaxyTypeUnknown, bar = ' ';
    g.rec.T = static_cast<int8_t>(T);
    g.rec.bar = bar;
    double mag = 30;
    if (ParseNumber(f[cV], v)) mag = v, g.magQuality = 4;
    else if (ParseNumber(f[cB], v)) mag = v - TypeBMinusV(T), g.magQuality = 3;
    else if (ParseNumber(f[cK], v)) mag = v + BMinusK(T) - TypeBMinusV(T), g.magQuality = 1;
    if (mag >= 30) {
      ++report.openNGCWithoutMag;
      continue;
    }
    g.rec.mag = static_cast<float>(mag);
    if (ParseNumber(f[cMaj], v)) g.rec.majorDiam = static_cast<float>(v), g.sizeQuality = 2;
    if (ParseNumber(f[cMin], v)) g.rec.minorDiam = static_cast<float>(v);
    if (ParseNumber(f[cPA], v)) g.rec.posAngle = static_cast<int16_t>(std::lround(v));
    if (g.rec.majorDiam <= 0) {
      g.rec.majorDiam = static_cast<float>(DiameterFromB(mag + TypeBMinusV(T)));
      g.sizeQuality = 0;
    }
    // "NGC4889" -> NGC 4889, "IC0002" -> IC 2 (leading zeros dropped, a letter suffix kept).
    const std::string &name = f[cName];
    const bool ngc = name.rfind("NGC", 0) == 0;
    std::string number = name.substr(ngc ? 3 : 2);
    // The components of an entry ("NGC0190 NED01", "NED02") become NGC 190A, NGC 190B.
    if (const size_t blank = number.find(' '); blank != std::string::npos) {
      const std::string part = number.substr(blank + 1);
      number.erase(blank);
      double k;
      if (part.rfind("NED", 0) == 0 && ParseNumber(part.substr(3), k) && k >= 1 && k <= 26)
        number += static_cast<char>('A' + static_cast<int>(k) - 1);
    }
    while (number.size() > 1 && number[0] == '0') number.erase(0, 1);
    g.rec.kind = ngc ? kGalaxyNGC : kGalaxyIC;
    g.rec.number = number.substr(0, 7);
    out.push_back(std::move(g));
  }
}

void Read2MRS(const BuildConfig &cfg, std::vector<BuildGalaxy> &out) {
  GzLines in(cfg.sources / "galaxies_2mrs" / "2mrs_allsky_43507.csv.gz");
  std::string line;
  std::vector<std::string> header, f;
  if (!in.next(line)) throw std::runtime_error("2MRS: empty file");
  SplitCsv(line, header);
  const int cRA = ColumnOf(header, "ra_deg"), cDec = ColumnOf(header, "dec_deg"), cZ = ColumnOf(header, "z"),
            cK = ColumnOf(header, "kmag"), cCode = ColumnOf(header, "type_code"), cT = ColumnOf(header, "t_type");
  if (std::min({cRA, cDec, cZ, cK, cCode, cT}) < 0) throw std::runtime_error("2MRS: missing columns");
  while (in.next(line)) {
    SplitCsv(line, f);
    double ra, dec, z, k, t;
    if (!ParseNumber(f[cRA], ra) || !ParseNumber(f[cDec], dec) || !ParseNumber(f[cZ], z) || !ParseNumber(f[cK], k))
      continue;
    BuildGalaxy g;
    int T = kGalaxyTypeUnknown;
    if (ParseNumber(f[cT], t) && t >= -7 && t <= 10) T = static_cast<int>(t), g.typeQuality = 1;
    // The code after the T digits: bar (A none, B barred, X mixed), then the ring (R, r, s).
    std::string code = f[cCode];
    size_t i = 0;
    while (i < code.size() && (code[i] == ' ' || code[i] == '-' || std::isdigit(static_cast<unsigned char>(code[i]))))
      ++i;
    if (g.typeQuality > 0 && i < code.size()) {
      if (code[i] == 'B' || code[i] == 'X') g.rec.bar = code[i];
      if (i + 1 < code.size()) {
        const char r = code[i + 1];
        if (r == 'R' || r == 'r') g.rec.feature = 'r';
        else if (r == 's') g.rec.feature = 's';
      }
    }
    g.rec.T = static_cast<int8_t>(T);
    g.raDeg = ra;
    g.decDeg = dec;
    g.rec.ra = ra / 15;
    g.rec.dec = dec;
    g.rec.z = static_cast<float>(z);
    g.zQuality = 1;
    const double b = k + BMinusK(T);
    g.rec.mag = static_cast<float>(b - TypeBMinusV(T));
    g.magQuality = 1;
    g.rec.majorDiam = static_cast<float>(DiameterFromB(b));
    g.rec.kind = kGalaxyOther;
    g.rec.other = CoordinateName(ra, dec);
    out.push_back(std::move(g));
  }
}

} // namespace

// Jester et al. (2005, AJ 130, 873), stars with R - I < 1.15 (used for galaxies): V = g - 0.59 (g - r) - 0.01.
double SdssVFromGR(double g, double r) { return g - 0.59 * (g - r) - 0.01; }

std::vector<SdssObject> ReadSdss(const BuildConfig &cfg, const std::string &wantedClass) {
  GzLines in(cfg.sources / "galaxies_sdss_dr14" / "sdss_dr14_skyserver_10k.csv.gz");
  std::string line;
  std::vector<std::string> header, f;
  std::vector<SdssObject> out;
  if (!in.next(line)) throw std::runtime_error("SDSS: empty file");
  SplitCsv(line, header);
  const int cRA = ColumnOf(header, "ra"), cDec = ColumnOf(header, "dec"), cU = ColumnOf(header, "u"),
            cG = ColumnOf(header, "g"), cR = ColumnOf(header, "r"), cClass = ColumnOf(header, "class"),
            cZ = ColumnOf(header, "redshift");
  if (std::min({cRA, cDec, cU, cG, cR, cClass, cZ}) < 0) throw std::runtime_error("SDSS: missing columns");
  while (in.next(line)) {
    SplitCsv(line, f);
    if (static_cast<int>(f.size()) <= cZ || f[cClass] != wantedClass) continue;
    SdssObject o;
    if (!ParseNumber(f[cRA], o.raDeg) || !ParseNumber(f[cDec], o.decDeg) || !ParseNumber(f[cU], o.u) ||
        !ParseNumber(f[cG], o.g) || !ParseNumber(f[cR], o.r) || !ParseNumber(f[cZ], o.z))
      continue;
    out.push_back(o);
  }
  return out;
}

GalaxyReport BuildGalaxyCatalogue(const BuildConfig &cfg) {
  GalaxyReport report;
  std::vector<BuildGalaxy> all;
  ReadOpenNGC(cfg, all, report);
  report.openNGC = static_cast<int>(all.size());

  // One galaxy once: a 2MRS or SDSS galaxy within 30" of one already taken and with a redshift within
  // 0.002 (600 km/s) is that galaxy; the better-measured values are kept.
  constexpr double kRadius = 30, kMaxDz = 0.002;
  std::vector<BuildGalaxy> twoMass;
  Read2MRS(cfg, twoMass);
  report.twoMass = static_cast<int>(twoMass.size());
  {
    const DecIndex index(all);
    const size_t before = all.size();
    for (BuildGalaxy &g : twoMass) {
      const long m = index.Match(g.raDeg, g.decDeg, g.rec.z, kRadius, kMaxDz);
      if (m >= 0 && static_cast<size_t>(m) < before) {
        Absorb(all[m], g);
        ++report.twoMassMatched;
      } else {
        all.push_back(std::move(g));
      }
    }
  }
  const std::vector<SdssObject> sdss = ReadSdss(cfg, "GALAXY");
  report.sdss = static_cast<int>(sdss.size());
  {
    const DecIndex index(all);
    const size_t before = all.size();
    for (const SdssObject &o : sdss) {
      BuildGalaxy g;
      g.raDeg = o.raDeg;
      g.decDeg = o.decDeg;
      g.rec.ra = o.raDeg / 15;
      g.rec.dec = o.decDeg;
      g.rec.z = static_cast<float>(o.z);
      g.zQuality = 3; // a spectroscopic redshift to 1e-5
      g.rec.T = kGalaxyTypeUnknown;
      const double v = SdssVFromGR(o.g, o.r);
      g.rec.mag = static_cast<float>(v);
      g.magQuality = 2;
      g.rec.majorDiam = static_cast<float>(DiameterFromB(v + TypeBMinusV(kGalaxyTypeUnknown)));
      g.rec.kind = kGalaxyOther;
      g.rec.other = CoordinateName(o.raDeg, o.decDeg);
      const long m = index.Match(g.raDeg, g.decDeg, g.rec.z, kRadius, kMaxDz);
      if (m >= 0 && static_cast<size_t>(m) < before) {
        Absorb(all[m], g);
        ++report.sdssMatched;
      } else {
        all.push_back(std::move(g));
      }
    }
  }

  std::vector<GalaxyCatRec> recs;
  recs.reserve(all.size());
  for (BuildGalaxy &g : all) {
    if (g.rec.ra >= 24) g.rec.ra -= 24;
    recs.push_back(std::move(g.rec));
  }
  std::sort(recs.begin(), recs.end(), GalaxyCatLess);
  std::map<std::string, int> names;
  for (const GalaxyCatRec &r : recs) ++names[GalaxyRecName(r)];
  for (const auto &[name, n] : names)
    if (n > 1) report.sharedNames += n;
  report.written = static_cast<int>(recs.size());

  const std::string dir = ProgramPath(cfg.programDir.string());
  const std::string cat = GalaxyCatalogueBytes(recs), ndx = GalaxyIndexBytes(MakeGalaxyIndex(recs));
  if (WriteFileAtomically(dir + kGalaxyCatalogueName, cat) != 0 ||
      WriteFileAtomically(dir + GalaxyIndexName(kGalaxyCatalogueName), ndx) != 0)
    throw std::runtime_error("cannot write the galaxy catalogue");
  std::ofstream manifest(cfg.programDir / "CGSC" / "MANIFEST.TXT", std::ios::binary | std::ios::app);
  manifest << "\r\n" << kGalaxyCatalogueName << "\t" << recs.size() << "\t" << cat.size() << "\r\n"
           << GalaxyIndexName(kGalaxyCatalogueName) << "\t24\t" << ndx.size() << "\r\n";
  return report;
}

} // namespace stelo::databuild
