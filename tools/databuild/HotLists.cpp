// The prepared hot lists: "Pleiades.HTL" of the cluster photometry exercise, picked from the real Pleiades
// members of the built catalogue and named as the catalogue names them.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <tuple>

#include "DataBuild.h"
#include "foundations/DateTime.h"
#include "sky/Star_Cat.h"
#include "telescope/HotList.h"

namespace stelo::databuild {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// The cluster centre (J2000) and the radius within which members are taken.
constexpr double kPleiadesRADeg = 56.75, kPleiadesDecDeg = 24.12, kPleiadesRadiusDeg = 1.0;
// Fainter stars are picked near these V steps, one star per step.
constexpr double kFaintFrom = 6.0, kFaintTo = 14.0, kFaintStep = 0.25, kFaintTolerance = 0.2;

double SeparationDeg(double raHours, double decDeg, double raDeg0, double decDeg0) {
  const double ra = raHours * 15.0 * kDegToRad, dec = decDeg * kDegToRad;
  const double ra0 = raDeg0 * kDegToRad, dec0 = decDeg0 * kDegToRad;
  const double c = std::sin(dec) * std::sin(dec0) + std::cos(dec) * std::cos(dec0) * std::cos(ra - ra0);
  return std::acos(std::clamp(c, -1.0, 1.0)) / kDegToRad;
}

bool InPleiades(double raHours, double decDeg) {
  return SeparationDeg(raHours, decDeg, kPleiadesRADeg, kPleiadesDecDeg) <= kPleiadesRadiusDeg;
}

// The zone record position of a star, as the zone writer rounds it.
std::pair<int32_t, int32_t> ZonePosition(const BuildStar &s) {
  int32_t ra = static_cast<int32_t>(std::llround(s.ra * 1e7));
  if (ra >= 240000000) ra -= 240000000;
  return {ra, static_cast<int32_t>(std::lround(s.dec * 1e5))};
}

// Names of the Hipparcos stars around the cluster: proper name, else "HD n", else "HIP n".
struct NamedStar {
  double ra, dec; // hours, degrees
  std::string name;
  bool proper;
};

std::vector<NamedStar> HipparcosNames(const BuildConfig &cfg) {
  std::vector<NamedStar> out;
  GzLines in(cfg.sources / "stars_hipparcos_gaia" / "stars_hip_gaia.csv.gz");
  std::string line;
  std::vector<std::string> header, f;
  if (!in.next(line)) return out;
  SplitCsv(line, header);
  const int cHip = ColumnOf(header, "hip"), cHd = ColumnOf(header, "hd"), cName = ColumnOf(header, "name"),
            cRa = ColumnOf(header, "ra_deg"), cDec = ColumnOf(header, "dec_deg");
  if (cHip < 0 || cRa < 0 || cDec < 0) return out;
  auto field = [&](int c) { return c >= 0 && c < static_cast<int>(f.size()) ? f[c] : std::string(); };
  while (in.next(line)) {
    SplitCsv(line, f);
    double ra, dec;
    if (!ParseNumber(field(cRa), ra) || !ParseNumber(field(cDec), dec)) continue;
    const double raH = std::fmod(ra / 15.0 + 24.0, 24.0);
    if (!InPleiades(raH, dec)) continue;
    NamedStar n{raH, dec, field(cName), true};
    if (n.name.empty()) {
      n.proper = false;
      n.name = !field(cHd).empty() ? "HD " + field(cHd) : "HIP " + field(cHip);
    }
    out.push_back(n);
  }
  return out;
}

} // namespace

std::vector<HotListPick> PickPleiades(const BuildConfig &cfg, const std::vector<BuildStar> &stars) {
  const std::vector<NamedStar> names = HipparcosNames(cfg);
  auto nameOf = [&](const BuildStar &s) -> const NamedStar * {
    for (const NamedStar &n : names)
      if (SeparationDeg(s.ra, s.dec, n.ra * 15.0, n.dec) < 1.0 / 3600) return &n;
    return nullptr;
  };
  // Real members: Gaia DR2 members, Hipparcos stars matched to members, and the named Pleiads.
  std::vector<HotListPick> cands;
  for (const BuildStar &s : stars) {
    if (!InPleiades(s.ra, s.dec) || s.v > kFaintTo + kFaintTolerance) continue;
    const NamedStar *n = s.origin == StarOrigin::Hipparcos ? nameOf(s) : nullptr;
    const bool member = s.origin == StarOrigin::ClusterMember ||
                        (s.origin == StarOrigin::Hipparcos && (s.clusterStar || (n && n->proper)));
    if (!member) continue;
    HotListPick p;
    p.star = s;
    char v[16];
    std::snprintf(v, sizeof v, "V=%.2f", s.v);
    p.comment = std::string(v) + " " + (n ? n->name : std::string("Gaia DR2 member"));
    p.proper = n && n->proper;
    cands.push_back(p);
  }
  std::sort(cands.begin(), cands.end(), [](const HotListPick &a, const HotListPick &b) { return a.star.v < b.star.v; });
  std::vector<HotListPick> picked;
  std::vector<bool> used(cands.size(), false);
  // Every named member brighter than the faint steps, then one star near each V step.
  for (size_t i = 0; i < cands.size(); ++i)
    if (cands[i].star.v < kFaintFrom && cands[i].proper) {
      picked.push_back(cands[i]);
      used[i] = true;
    }
  for (double target = kFaintFrom; target <= kFaintTo + 1e-9; target += kFaintStep) {
    int best = -1;
    for (size_t i = 0; i < cands.size(); ++i) {
      if (used[i] || std::fabs(cands[i].star.v - target) > kFaintTolerance) continue;
      if (best < 0 || std::fabs(cands[i].star.v - target) < std::fabs(cands[best].star.v - target))
        best = static_cast<int>(i);
    }
    if (best >= 0) {
      picked.push_back(cands[best]);
      used[best] = true;
    }
  }
  return picked;
}

int WritePleiadesHotList(const BuildConfig &cfg, const std::vector<HotListPick> &picks) {
  // The zone records of the picked stars, found by their rounded position and magnitude.
  std::map<int, std::vector<StarZoneRec>> zones;
  std::vector<HotListRec> recs;
  for (const HotListPick &p : picks) {
    const int zone = ZoneOfDec(p.star.dec);
    auto it = zones.find(zone);
    if (it == zones.end()) {
      const auto path = cfg.programDir / "CGSC" / "GSC" / (std::string(kZoneTable[zone - 1].name) + ".DAT");
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::vector<StarZoneRec> z;
      for (size_t at = 0; at + kStarZoneRecSize <= bytes.size(); at += kStarZoneRecSize)
        z.push_back(ReadStarZoneRec(reinterpret_cast<const uint8_t *>(bytes.data() + at)));
      it = zones.emplace(zone, std::move(z)).first;
    }
    const auto [ra, dec] = ZonePosition(p.star);
    const int16_t v = static_cast<int16_t>(std::lround(p.star.v * 1000.0));
    const auto &z = it->second;
    auto lo = std::lower_bound(z.begin(), z.end(), ra, [](const StarZoneRec &r, int32_t x) { return r.ra < x; });
    const StarZoneRec *found = nullptr;
    for (auto r = lo; r != z.end() && r->ra == ra; ++r)
      if (r->dec == dec && r->vMag == v) found = &*r;
    if (!found) throw std::runtime_error("Pleiades hot list: a picked star is missing from its zone file");
    HotListRec h;
    h.Name = std::string(kZoneTable[zone - 1].name) + "-" + found->number;
    h.RA = found->ra / 1e7L;
    h.Dec = found->dec / 1e5L;
    h.Comment = p.comment.substr(0, kHotListCommentLen);
    recs.push_back(h);
  }
  std::sort(recs.begin(), recs.end(), [](const HotListRec &a, const HotListRec &b) { return a.RA < b.RA; });
  const std::string bytes = EncodeHotListFile(recs);
  const auto path = cfg.programDir / "Pleiades.HTL";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  // The manifest lists the hot list with the catalogue files.
  std::ofstream manifest(cfg.programDir / "CGSC" / "MANIFEST.TXT", std::ios::binary | std::ios::app);
  manifest << "\r\nPleiades.HTL\t" << recs.size() << "\t" << bytes.size() << "\r\n";
  return static_cast<int>(recs.size());
}

} // namespace stelo::databuild
