// The naked-eye sky through the dome slit: reading "NkdEye.dat", selecting and projecting the stars for a
// pointing, and drawing the picture (the work done each time the dome opens or the telescope is switched off).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "foundations/MathStd.h"
#include "foundations/PathUt.h"
#include "sky/Nkd_Eye.h"

namespace stelo::bench {
namespace {

// The program directory that holds the built "NkdEye.dat" (beside CGSC\), or empty.
std::string ProgramDirWithNakedEyeFile() {
  const std::filesystem::path cat = InstalledCatalogueDir();
  if (cat.empty()) return {};
  const std::filesystem::path pgm = cat.parent_path();
  return std::filesystem::exists(pgm / kNakedEyeFileName) ? ProgramPath(pgm.string()) : std::string();
}

NakedEyeSetting WinterEvening(const std::string &pgmDir) {
  NakedEyeSetting s;
  s.siteLat = 38.43L * DegToRad;
  s.siteLong = -79.84167L * DegToRad;
  s.jd = 2461057.625L; // 2026-01-17 03:00 UT
  s.pointRA = 5.6;     // Orion's belt
  s.pointDec = -1.2;
  s.pgmDir = pgmDir;
  s.pictureHeight = 312;
  return s;
}

// Build (file read, selection, projection) and Draw, as the main window does for one pointing.
void BM_NakedEyePictureForAPointing(benchmark::State &state) {
  const std::string pgm = ProgramDirWithNakedEyeFile();
  if (pgm.empty()) {
    state.SkipWithError("no built NkdEye.dat");
    return;
  }
  QuietPrompter prompter;
  NkdEyeFldObj field(prompter);
  NakedEyeSetting s = WinterEvening(pgm);
  size_t stars = 0;
  for (auto _ : state) {
    field.Build(s);
    QImage pic = field.Draw();
    benchmark::DoNotOptimize(pic.constBits());
    stars = field.stars.size();
    s.pointRA += 0.001; // a fresh pointing each time
  }
  state.counters["stars"] = static_cast<double>(stars);
  state.counters["records"] = static_cast<double>(field.records.size());
}
BENCHMARK(BM_NakedEyePictureForAPointing)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace stelo::bench
