// The pulsar catalogue "PULSARS.DAT" and the prepared hot list "Pulsars.HTL", built from the ATNF pulsar
// catalogue. The sky background at each pulsar comes from a smooth model of the Galactic synchrotron sky.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

#include "DataBuild.h"
#include "foundations/PathUt.h"
#include "radio/PlsrList.h"
#include "telescope/HotList.h"

namespace stelo::databuild {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// What the summary table lacks, from the psrcat database records.
struct DbExtras {
  double pepoch = NAN, posepoch = NAN, s600 = NAN, spindx = NAN;
};

std::map<std::string, DbExtras> ReadDatabase(const std::filesystem::path &file) {
  std::map<std::string, DbExtras> out;
  GzLines in(file);
  std::string line, jname;
  DbExtras cur;
  auto flush = [&]() {
    if (!jname.empty()) out[jname] = cur;
    jname.clear();
    cur = DbExtras{};
  };
  while (in.next(line)) {
    if (line.empty()) continue;
    if (line[0] == '@') {
      flush();
      continue;
    }
    const size_t k = line.find_first_of(" \t");
    if (k == std::string::npos) continue;
    const std::string key = line.substr(0, k);
    const size_t v0 = line.find_first_not_of(" \t", k);
    if (v0 == std::string::npos) continue;
    const std::string value = line.substr(v0, line.find_first_of(" \t", v0) - v0);
    double x;
    if (key == "PSRJ") jname = value;
    else if (key == "PEPOCH" && ParseNumber(value, x)) cur.pepoch = x;
    else if (key == "POSEPOCH" && ParseNumber(value, x)) cur.posepoch = x;
    else if (key == "S600" && ParseNumber(value, x)) cur.s600 = x;
    else if (key == "SPINDX" && ParseNumber(value, x)) cur.spindx = x;
  }
  flush();
  return out;
}

} // namespace

void EquatorialToGalactic(double raDeg, double decDeg, double &lDeg, double &bDeg) {
  // The IAU rotation from ICRS (J2000) to galactic coordinates.
  static constexpr double R[3][3] = {{-0.0548755604162154, -0.8734370902348850, -0.4838350155487132},
                                     {+0.4941094278755837, -0.4448296299600112, +0.7469822444972189},
                                     {-0.8676661490190047, -0.1980763734312015, +0.4559837761750669}};
  const double ra = raDeg * kDeg, dec = decDeg * kDeg;
  const double v[3] = {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
  double g[3];
  for (int i = 0; i < 3; ++i) g[i] = R[i][0] * v[0] + R[i][1] * v[1] + R[i][2] * v[2];
  lDeg = std::atan2(g[1], g[0]) / kDeg;
  if (lDeg < 0) lDeg += 360.0;
  bDeg = std::asin(std::clamp(g[2], -1.0, 1.0)) / kDeg;
}

double SynchrotronSkyTemp(double lDeg, double bDeg, double freqMHz) {
  double l = std::fmod(lDeg, 360.0);
  if (l > 180.0) l -= 360.0;
  if (l < -180.0) l += 360.0;
  const double absB = std::fabs(bDeg);
  const double halo = 17.0 + 20.0 * std::exp(-absB / 20.0);
  const double disk = 250.0 * std::exp(-absB / 3.0) * (0.2 + 0.8 * std::exp(-(l / 50.0) * (l / 50.0)));
  return kCmbTemp + (halo + disk) * std::pow(freqMHz / 408.0, kSynchrotronIndex);
}

std::vector<PulsarRec> ReadPulsars(const BuildConfig &cfg, PulsarReport &report) {
  const auto dir = cfg.sources / "pulsars_atnf";
  const std::map<std::string, DbExtras> db = ReadDatabase(dir / "psrcat_v1.66.db.gz");
  GzLines in(dir / "psrcat_v166_summary.csv");
  std::string line;
  std::vector<std::string> header, f;
  if (!in.next(line)) throw std::runtime_error("pulsar summary table is empty");
  SplitCsv(line, header);
  const int cJ = ColumnOf(header, "jname"), cB = ColumnOf(header, "bname"), cRa = ColumnOf(header, "ra_deg"),
            cDec = ColumnOf(header, "dec_deg"), cP0 = ColumnOf(header, "p0_s"), cP1 = ColumnOf(header, "p1"),
            cDm = ColumnOf(header, "dm"), cW50 = ColumnOf(header, "w50_ms"), cS4 = ColumnOf(header, "s400_mjy"),
            cS14 = ColumnOf(header, "s1400_mjy");
  if (std::min({cJ, cB, cRa, cDec, cP0, cP1, cDm, cW50, cS4, cS14}) < 0)
    throw std::runtime_error("pulsar summary table lacks a column");
  auto field = [&](int c) { return c < static_cast<int>(f.size()) ? f[c] : std::string(); };
  std::vector<PulsarRec> out;
  while (in.next(line)) {
    SplitCsv(line, f);
    ++report.read;
    double ra, dec, p0, dm;
    if (!ParseNumber(field(cRa), ra) || !ParseNumber(field(cDec), dec) || !ParseNumber(field(cP0), p0) ||
        !ParseNumber(field(cDm), dm) || p0 <= 0) {
      ++report.skipped;
      continue;
    }
    PulsarRec r;
    r.JName = field(cJ).substr(0, 12);
    r.BName = field(cB).substr(0, 8);
    r.RAHrs = ra / 15.0;
    r.DecDeg = dec;
    r.P0 = p0;
    double p1 = 0, w50 = 0, s400 = NAN, s1400 = NAN;
    if (ParseNumber(field(cP1), p1)) r.PDot = p1;
    r.DM = static_cast<float>(dm);
    const auto it = db.find(field(cJ));
    const DbExtras x = it == db.end() ? DbExtras{} : it->second;
    if (std::isfinite(x.pepoch)) r.PEpoch = x.pepoch + 2400000.0;
    else if (std::isfinite(x.posepoch)) r.PEpoch = x.posepoch + 2400000.0, ++report.epochFromPosition;
    else r.PEpoch = kDefaultEpochMJD + 2400000.0, ++report.epochDefault;
    if (ParseNumber(field(cW50), w50) && w50 > 0) r.W50 = static_cast<float>(w50);
    else r.W50 = static_cast<float>(kDefaultDutyCycle * p0 * 1000.0), ++report.widthFromDuty;
    const bool has400 = ParseNumber(field(cS4), s400) && s400 > 0;
    const bool has1400 = ParseNumber(field(cS14), s1400) && s1400 > 0;
    double index = kDefaultSpectralIndex;
    if (std::isfinite(x.spindx)) index = x.spindx;
    else if (has400 && has1400) index = std::log(s1400 / s400) / std::log(1400.0 / 400.0);
    if (!has400 && has1400) s400 = s1400 * std::pow(400.0 / 1400.0, index), ++report.s400Derived;
    if (has400 && !has1400) s1400 = s400 * std::pow(1400.0 / 400.0, index), ++report.s1400Derived;
    double s600 = NAN;
    if (std::isfinite(x.s600) && x.s600 > 0) s600 = x.s600, ++report.s600Measured;
    else if (has400 || has1400) {
      // Between the two catalogue fluxes the power law through them; from one flux the spectral index.
      s600 = has400 && has1400 ? s400 * std::pow(s1400 / s400, std::log(600.0 / 400.0) / std::log(1400.0 / 400.0))
                               : s400 * std::pow(600.0 / 400.0, index);
      ++report.s600Interpolated;
    }
    if (!has400 && !has1400) {
      s400 = s600 = s1400 = 0;
      ++report.noFlux;
    }
    r.S400 = static_cast<float>(s400);
    r.S600 = static_cast<float>(s600);
    r.S1400 = static_cast<float>(s1400);
    double l, b;
    EquatorialToGalactic(ra, dec, l, b);
    r.TSky = static_cast<float>(SynchrotronSkyTemp(l, b, kSkyTempFreqMHz));
    out.push_back(std::move(r));
  }
  std::stable_sort(out.begin(), out.end(), [](const PulsarRec &a, const PulsarRec &b) { return a.RAHrs < b.RAHrs; });
  return out;
}

int WritePulsarFiles(const BuildConfig &cfg, const std::vector<PulsarRec> &pulsars) {
  std::string text;
  for (const PulsarRec &r : pulsars) text += FormatPulsarLine(r) + "\r\n";
  const std::string catPath = ProgramPath(cfg.programDir.string()) + kDefaultPulsarFile;
  if (WriteFileAtomically(catPath, text) != 0) throw std::runtime_error("cannot write " + catPath);

  std::vector<HotListRec> recs;
  for (const char *name : kPulsarHotList) {
    auto it = std::find_if(pulsars.begin(), pulsars.end(), [&](const PulsarRec &r) { return r.BName == name; });
    if (it == pulsars.end()) throw std::runtime_error(std::string("pulsar hot list: no ") + name);
    HotListRec h;
    h.Name = it->BName;
    h.RA = it->RAHrs;
    h.Dec = it->DecDeg;
    // Only the other name: the period and DM are what the students measure, and the instructor decides
    // (AccessPlsr) whether the catalogue values may be looked up.
    h.Comment = it->JName.substr(0, kHotListCommentLen);
    recs.push_back(h);
  }
  std::sort(recs.begin(), recs.end(), [](const HotListRec &a, const HotListRec &b) { return a.RA < b.RA; });
  const std::string bytes = EncodeHotListFile(recs);
  const std::string htlPath = ProgramPath(cfg.programDir.string()) + "Pulsars.HTL";
  if (WriteFileAtomically(htlPath, bytes) != 0) throw std::runtime_error("cannot write " + htlPath);
  std::ofstream manifest(cfg.programDir / "CGSC" / "MANIFEST.TXT", std::ios::binary | std::ios::app);
  manifest << "\r\n" << kDefaultPulsarFile << "\t" << pulsars.size() << "\t" << text.size() << "\r\nPulsars.HTL\t"
           << recs.size() << "\t" << bytes.size() << "\r\n";
  return static_cast<int>(recs.size());
}

} // namespace stelo::databuild
