// Benchmarks of the telescope view: one slew-tick redraw (window copy and reticle) and a full field rebuild with drawing, on the built catalogue.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QGuiApplication>

#include "foundations/DateTime.h"
#include "foundations/MathStd.h"
#include "foundations/PathUt.h"
#include "foundations/Platform.h"
#include "foundations/SkyCoord.h"
#include "session/Options.h"
#include "telescope/ObsLab.h"
#include "telescope/SkyView.h"
#include "ui/Prompter.h"

#include "BenchSupport.h"
#include "ui/Sound.h"

namespace {

using namespace stelo;
using bench::QuietPrompter;
namespace fs = std::filesystem;

fs::path CatalogueDir() { return bench::InstalledCatalogueDir(); }

void EnsureGuiApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "stelo_bench";
  static char *argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

// A telescope pointed at the Pleiades in the telescope view, drive on, fake clock.
struct Scope {
  FakePlatform platform;
  QuietPrompter prompter;
  NullSound sound;
  OptsRec opts;
  DateTimeObj clock;
  double offset = 0;
  std::unique_ptr<ObsLab> lab;

  explicit Scope(bool finder) {
    EnsureGuiApp();
    OptsObj store(prompter, platform);
    store.SetDefaults();
    opts = store.Opts();
    opts.CGSCPath = opts.FGSCPath = ProgramPath(CatalogueDir().string());
    opts.Sound = false;
    ClockSource = [] { return EncodeDateSerial(2009, 11, 20) + 0.2; };
    lab = std::make_unique<ObsLab>(opts, clock, offset, prompter, sound);
    lab->SelectScope(0);
    lab->ResetScope();
    lab->Activate();
    lab->tick();
    lab->ToggleTracking();
    if (!finder) lab->view().SetViewSelector(0);
    opts.TestMode = true;
    SlewTarget = SlewTargetRec{3 + 47 / 60.0L + 29.08L / 3600, 24 + 6 / 60.0L + 18.5L / 3600};
    lab->ProgrammedSlew();
    opts.TestMode = false;
  }
};

bool HaveCatalogue(benchmark::State &state) {
  if (fs::exists(CatalogueDir() / "TABLES" / "REGIONS.BIN")) return true;
  state.SkipWithError("no built catalogue");
  return false;
}

// One slew tick: the pointing moves 2 arc seconds, the window is copied out of the picture and the reticle drawn.
void BM_SlewTickRedraw(benchmark::State &state) {
  if (!HaveCatalogue(state)) return;
  Scope s(false);
  s.lab->view().InstIndex = InstPhotometer;
  const int loads = s.lab->view().Loads;
  int dir = 1;
  int n = 0;
  for (auto _ : state) {
    s.lab->SetDec(s.lab->PointDec + dir * 2.0L / 3600);
    if (++n % 50 == 0) dir = -dir;
    s.lab->view().UpdateOffsets();
    s.lab->view().RedrawView();
    benchmark::DoNotOptimize(s.lab->view().View.constBits());
  }
  if (s.lab->view().Loads != loads) state.SkipWithError("the picture was rebuilt during the ticks");
}
BENCHMARK(BM_SlewTickRedraw)->Unit(benchmark::kMicrosecond);

// A full rebuild: catalogue read of the field, geometry, galaxies and stars drawn, window and reticle.
void BM_FieldRebuild(benchmark::State &state) {
  if (!HaveCatalogue(state)) return;
  Scope s(state.range(0) == 1);
  for (auto _ : state) {
    s.lab->view().Invalidate();
    s.lab->view().RedrawView();
    benchmark::DoNotOptimize(s.lab->view().FieldPic.constBits());
  }
  state.counters["stars"] = static_cast<double>(s.lab->view().CurrentField()->stars.size());
}
BENCHMARK(BM_FieldRebuild)->Arg(0)->Arg(1)->ArgName("finder")->Unit(benchmark::kMillisecond);

} // namespace
