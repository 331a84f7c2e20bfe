// The star catalogue builder: the cluster list for study and the colour-magnitude diagram's isochrone files.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "DataBuild.h"
#include "analysis/ClusterList.h"
#include "foundations/PathUt.h"

namespace stelo::databuild {

namespace {

// The diagram's six metallicities and the Padova files they are made from. Z = 0.008 and 0.019 come
// from the scaled-solar sets of Salasnich et al. (2000): the plain Girardi et al. (2000) files of these
// two metallicities were only found truncated.
struct IsochroneSet {
  const char *output, *source;
};
constexpr IsochroneSet kIsochroneSets[] = {
    {"isocz0004.dat", "isoc_z0004.dat.gz"}, {"isocz001.dat", "isoc_z001.dat.gz"},
    {"isocz004.dat", "isoc_z004.dat.gz"},   {"isocz008.dat", "isoc_z008s.dat.gz"},
    {"isocz019.dat", "isoc_z019s.dat.gz"},  {"isocz030.dat", "isoc_z030.dat.gz"}};
// Ages are log10 years: (10.25 − 7.80) / 0.05 = 49 steps, which gives the 50 age slots counted
// below.
constexpr double kFirstAge = 7.80, kLastAge = 10.25, kAgeStep = 0.05;
constexpr int kAgeBlocks = 50;

// Adds one tab-separated, CRLF-ended line to MANIFEST.TXT; append mode lets successive calls
// accumulate in the same file.
void AppendManifest(const BuildConfig &cfg, const std::string &name, size_t records, size_t bytes) {
  std::ofstream manifest(cfg.programDir / "CGSC" / "MANIFEST.TXT", std::ios::binary | std::ios::app);
  manifest << name << "\t" << records << "\t" << bytes << "\r\n";
}

} // namespace

int WriteIsochroneFiles(const BuildConfig &cfg) {
  int files = 0;
  AppendManifest(cfg, "", 0, 0);
  for (const IsochroneSet &set : kIsochroneSets) {
    GzLines in(cfg.sources / "isochrones_padova" / set.source);
    std::string line, out, header;
    std::vector<bool> seen(kAgeBlocks, false);
    bool keep = false;
    size_t points = 0;
    while (in.next(line)) {
      // Drops a trailing CR so CRLF and LF sources parse alike.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (line[0] == '#') {
        // A block begins with its "Isochrone Z = ... Age = ..." line; the column line follows.
        auto apos = line.find("Age =");
        if (apos != std::string::npos) {
          // The text after "Age =" is read as an age in years and turned into its log, e.g. 6.3e8
          // gives about 8.80.
          double logAge = std::log10(std::strtod(line.c_str() + apos + 5, nullptr));
          // The 0.01 tolerance admits ages rounded just outside the range; while keep is false,
          // every line up to the next Age line is dropped.
          keep = logAge > kFirstAge - 0.01 && logAge < kLastAge + 0.01;
          // Slot of log 8.80 is (8.80 − 7.80) / 0.05 = 20; the tolerance is under half a step, so
          // 7.79 rounds to 0 and 10.26 to 49.
          if (keep) seen[static_cast<int>(std::lround((logAge - kFirstAge) / kAgeStep))] = true;
        }
        // keep starts false, so header lines before the first accepted block are not copied.
        if (keep) out += line + "\r\n";
        continue;
      }
      if (!keep) continue;
      std::istringstream r(line);
      std::string field, joined;
      int n = 0;
      // Whitespace-separated columns are rejoined with tabs.
      while (r >> field) {
        if (n++) joined += '\t';
        joined += field;
      }
      // Rows with fewer than 10 columns are skipped and not counted as points.
      if (n < 10) continue;
      out += joined + "\r\n";
      ++points;
    }
    // seen holds flags, so a repeated age counts once; any missing slot aborts the whole build.
    if (std::count(seen.begin(), seen.end(), true) != kAgeBlocks)
      throw std::runtime_error(std::string("isochrone file ") + set.source + " lacks ages of 7.80..10.25");
    const auto path = cfg.programDir / "ISOCHRONES" / set.output;
    std::filesystem::create_directories(path.parent_path());
    if (WriteFileAtomically(path.string(), out) != 0) throw std::runtime_error("cannot write " + path.string());
    // The manifest gets the data-row count and the byte size including CRLFs.
    AppendManifest(cfg, std::string("ISOCHRONES\\") + set.output, points, out.size());
    ++files;
  }
  return files;
}

int WriteClusterList(const BuildConfig &cfg, const std::vector<ClusterReport> &clusters) {
  std::vector<ClusterRec> list;
  for (const ClusterReport &c : clusters) {
    // Clusters without a positive distance are left out of the list.
    if (c.distance <= 0) continue;
    ClusterRec r;
    r.name = c.name;
    // Degrees become hours wrapped into [0, 24): −15° gives −1 + 24 = 23 h, and 360° gives 0 h.
    r.ra = std::fmod(c.ra / 15.0 + 24.0, 24.0);
    r.dec = c.dec;
    r.diameter = static_cast<float>(c.diameter);
    r.ebv = static_cast<float>(c.ebv);
    r.turnoffBV = static_cast<float>(c.turnoffBV);
    r.distance = static_cast<float>(c.distance);
    r.logAge = static_cast<float>(c.logAge);
    r.notes = c.colourSource;
    InsertByRA(list, r);
  }
  const auto path = cfg.programDir / "CLUSTERS.DAT";
  if (WriteClusterListFile(path.string(), list) != 0) throw std::runtime_error("cannot write " + path.string());
  // The byte count is the record count times the fixed record size kClusterRecSize.
  AppendManifest(cfg, "CLUSTERS.DAT", list.size(), list.size() * kClusterRecSize);
  return static_cast<int>(list.size());
}

} // namespace stelo::databuild
