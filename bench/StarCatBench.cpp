// Benchmarks of star field loading: the installed catalogue (STELO_CATALOGUE_DIR or the build's stelo/CGSC/) and a synthetic zone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundations/PathUt.h"
#include "sky/Star_Cat.h"
#include "ui/Prompter.h"

#include "BenchSupport.h"

namespace {

using namespace stelo;
using bench::QuietPrompter;
namespace fs = std::filesystem;

// The installed catalogue directory in program form, or "" when there is none.
std::string InstalledCatalogue() {
  const fs::path dir = bench::InstalledCatalogueDir();
  return dir.empty() ? std::string() : ProgramPath(dir.string());
}

// The finder catalogue installed beside the instrument catalogue ("FGSC" next to "CGSC"), else the same one.
std::string FinderCatalogue(const std::string &instrumentDir) {
  fs::path finder = fs::path(NativePath(instrumentDir)).parent_path().parent_path() / "FGSC";
  return fs::is_directory(finder / "GSC") ? ProgramPath(finder.string()) : instrumentDir;
}

// A field of a given size (degrees) around a centre, bounds brought into 0..24 h.
FieldSpec FieldAround(double ra, double dec, double sizeDeg, float limit) {
  FieldSpec s;
  const double halfRA = sizeDeg / 2 / (std::cos(dec * std::numbers::pi / 180) * 15);
  s.minRA = std::fmod(ra - halfRA + 24, 24);
  s.maxRA = std::fmod(ra + halfRA + 24, 24);
  s.minDec = dec - sizeDeg / 2;
  s.maxDec = dec + sizeDeg / 2;
  s.limitMag = limit;
  s.centreRA = ra;
  s.centreDec = dec;
  s.halfSize = static_cast<float>(sizeDeg / 2);
  return s;
}

// Three places that bracket the star density: the Pleiades, the galactic centre and the north galactic pole.
struct Place {
  double ra, dec;
};
constexpr Place kPleiades{3.7914, 24.1051}, kGalacticCentre{17.7611, -28.9362}, kNorthGalacticPole{12.8573, 27.1283};

// The fields the telescope panel asks for: the instrument field is the 15' view times the field factor 3
// down to magnitude 20, the finder field the 2.5 degree view times 3 down to magnitude 14.
constexpr double kInstrumentFieldDeg = 3 * 15.0 / 60, kFinderFieldDeg = 3 * 2.5;
constexpr float kInstrumentLimit = 20.0f, kFinderLimit = 14.0f;

void InstalledField(benchmark::State &state, Place place, bool instrument, bool finderFiles) {
  const std::string dir = InstalledCatalogue();
  if (dir.empty()) {
    state.SkipWithError("no installed catalogue (set STELO_CATALOGUE_DIR or build the data into stelo/CGSC/)");
    return;
  }
  QuietPrompter prompter;
  GSCRgnsTblObj table(dir, prompter);
  if (!table.Load()) {
    state.SkipWithError("regions table missing");
    return;
  }
  std::unique_ptr<GSCFieldObj> field;
  if (instrument)
    field = std::make_unique<NewGSCFieldObj>(dir, prompter);
  else
    field = std::make_unique<FSCFieldObj>(finderFiles ? FinderCatalogue(dir) : dir, prompter, kFinderLimit);
  const FieldSpec spec = FieldAround(place.ra, place.dec, instrument ? kInstrumentFieldDeg : kFinderFieldDeg,
                                     instrument ? kInstrumentLimit : kFinderLimit);
  RegionList regions;
  size_t stars = 0;
  for (auto _ : state) {
    table.SelectRegions(spec, regions);
    field->LoadField(spec, regions, 2451545.0);
    stars += field->stars.size();
  }
  state.counters["stars/field"] = benchmark::Counter(static_cast<double>(stars) / state.iterations());
}

// The finder normally reads its own catalogue (FGSC, to V 12); the "InstrumentFiles" rows read the finder
// field out of the instrument catalogue, which is where both option paths point by default.
BENCHMARK_CAPTURE(InstalledField, InstrumentPleiades, kPleiades, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InstalledField, InstrumentGalacticCentre, kGalacticCentre, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InstalledField, InstrumentNorthGalacticPole, kNorthGalacticPole, true, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InstalledField, FinderPleiades, kPleiades, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InstalledField, FinderGalacticCentre, kGalacticCentre, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InstalledField, FinderNorthGalacticPole, kNorthGalacticPole, false, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InstalledField, FinderFromInstrumentFilesPleiades, kPleiades, false, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InstalledField, FinderFromInstrumentFilesGalacticCentre, kGalacticCentre, false, false)
    ->Unit(benchmark::kMicrosecond);

// One synthetic zone (N0000) of 600000 records over the whole zone: the read path without installed data.
class SyntheticZone {
public:
  SyntheticZone() {
    root = fs::temp_directory_path() / ("stelo-catbench-" + std::to_string(::getpid()));
    fs::create_directories(root / "GSC");
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> ra(0, 24), dec(0, 7.5), v(6, 17);
    std::vector<StarZoneRec> recs(600000);
    for (size_t i = 0; i < recs.size(); ++i) {
      recs[i].ra = static_cast<int32_t>(std::lround(ra(gen) * 1e7));
      recs[i].dec = static_cast<int32_t>(std::lround(dec(gen) * 1e5));
      recs[i].vMag = static_cast<int16_t>(std::lround(v(gen) * 1000));
      recs[i].number = std::to_string(10000 + i % 90000);
    }
    std::sort(recs.begin(), recs.end(), StarZoneLess);
    std::string bytes;
    bytes.reserve(recs.size() * kStarZoneRecSize);
    for (const StarZoneRec &r : recs) WriteStarZoneRec(bytes, r);
    std::ofstream(root / "GSC" / "N0000.DAT", std::ios::binary).write(bytes.data(), bytes.size());
  }
  ~SyntheticZone() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string dir() const { return ProgramPath(root.string()); }
  fs::path root;
};

void SyntheticField(benchmark::State &state, bool instrument, double sizeDeg, float limit) {
  static SyntheticZone zone;
  QuietPrompter prompter;
  std::unique_ptr<GSCFieldObj> field;
  if (instrument)
    field = std::make_unique<NewGSCFieldObj>(zone.dir(), prompter);
  else
    field = std::make_unique<FSCFieldObj>(zone.dir(), prompter, 13.0f);
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> ra(1, 23);
  std::vector<double> centres(64);
  for (double &c : centres) c = ra(gen);
  const RegionList regions{1};
  size_t i = 0, stars = 0;
  for (auto _ : state) {
    FieldSpec spec = FieldAround(centres[i++ % centres.size()], 3.75, sizeDeg, limit);
    field->LoadField(spec, regions, 2451545.0);
    stars += field->stars.size();
  }
  state.counters["stars/field"] = benchmark::Counter(static_cast<double>(stars) / state.iterations());
}

void BM_SyntheticInstrumentField(benchmark::State &state) { SyntheticField(state, true, 0.1, 18.0f); }
void BM_SyntheticFinderField(benchmark::State &state) { SyntheticField(state, false, 2.0, 14.0f); }
BENCHMARK(BM_SyntheticInstrumentField)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyntheticFinderField)->Unit(benchmark::kMicrosecond);

} // namespace
