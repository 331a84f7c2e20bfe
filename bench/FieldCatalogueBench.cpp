// Benchmarks of the instrument field with its galaxies, quasars and variable stars: the installed catalogues at the Coma cluster.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "foundations/PathUt.h"
#include "sky/GlxyCat.h"
#include "sky/Star_Cat.h"

#include "BenchSupport.h"

namespace {

using namespace stelo;
namespace fs = std::filesystem;

// The instrument field the telescope panel asks for around NGC 4889: 15' view times 3, down to V 20.
FieldSpec ComaField() {
  const double ra = 13.0023, dec = 27.977, size = 3 * 15.0 / 60;
  FieldSpec s;
  const double halfRA = size / 2 / (std::cos(dec * std::numbers::pi / 180) * 15);
  s.minRA = ra - halfRA;
  s.maxRA = ra + halfRA;
  s.minDec = dec - size / 2;
  s.maxDec = dec + size / 2;
  s.limitMag = 20;
  s.centreRA = ra;
  s.centreDec = dec;
  s.halfSize = static_cast<float>(size / 2);
  return s;
}

// The whole LoadField: stars, variables, quasars, galaxies and their resolution. The counts of the last load
// are reported.
void BM_ComaInstrumentFieldWithGalaxies(benchmark::State &state) {
  const fs::path cat = bench::InstalledCatalogueDir();
  const fs::path pgm = cat.empty() ? fs::path() : cat.parent_path();
  if (cat.empty() || !fs::exists(pgm / "KEPO_GLX.DAT")) {
    state.SkipWithError("no installed catalogues (build the data into stelo/)");
    return;
  }
  bench::QuietPrompter prompter;
  const std::string dir = ProgramPath(cat.string()), pgmDir = ProgramPath(pgm.string());
  GSCRgnsTblObj table(dir, prompter);
  if (!table.Load()) {
    state.SkipWithError("regions table missing");
    return;
  }
  NewGSCFieldObj field(dir, prompter);
  FieldCatalogues catalogues(prompter);
  catalogues.galaxyPath = pgmDir + "KEPO_GLX.DAT";
  catalogues.qsoPath = pgmDir + "KEPO_QSO.DAT";
  catalogues.variablePath = pgmDir + "KEPO_VStrs.DAT";
  catalogues.Install(field);
  const FieldSpec spec = ComaField();
  RegionList regions;
  table.SelectRegions(spec, regions);
  for (auto _ : state) {
    field.LoadField(spec, regions, 2455000.5L);
    benchmark::DoNotOptimize(field.galaxies.data());
  }
  state.counters["stars"] = static_cast<double>(field.stars.size());
  state.counters["galaxies"] = static_cast<double>(field.galaxies.size());
  state.counters["quasars"] = static_cast<double>(field.quasars.size());
  state.counters["variables"] = static_cast<double>(field.variables.size());
}
BENCHMARK(BM_ComaInstrumentFieldWithGalaxies)->Unit(benchmark::kMicrosecond);

// The galaxy reader alone, for the share of the field's time that the catalogues take.
void BM_ComaGalaxiesOnly(benchmark::State &state) {
  const fs::path cat = bench::InstalledCatalogueDir();
  const fs::path pgm = cat.empty() ? fs::path() : cat.parent_path();
  if (cat.empty() || !fs::exists(pgm / "KEPO_GLX.DAT")) {
    state.SkipWithError("no installed catalogues (build the data into stelo/)");
    return;
  }
  bench::QuietPrompter prompter;
  NewGSCFieldObj field(ProgramPath(cat.string()), prompter);
  FieldCatalogues catalogues(prompter);
  catalogues.galaxyPath = ProgramPath(pgm.string()) + "KEPO_GLX.DAT";
  const FieldSpec spec = ComaField();
  for (auto _ : state) {
    catalogues.ReadGalaxies(field, spec);
    benchmark::DoNotOptimize(field.galaxies.data());
  }
  state.counters["galaxies"] = static_cast<double>(field.galaxies.size());
}
BENCHMARK(BM_ComaGalaxiesOnly)->Unit(benchmark::kMicrosecond);

} // namespace
