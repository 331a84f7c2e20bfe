// Benchmark of the multi-channel spectrometer: one exposure of 30 selections (20 galaxies, 10 stars) on the 4 m telescope, from the end of the exposure to the 30 synthesised 400-channel spectra.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchSupport.h"
#include "foundations/PathUt.h"
#include "foundations/Platform.h"
#include "instruments/MltSpCtl.h"
#include "session/Options.h"
#include "sky/Star_Cat.h"
#include "telescope/SkyView.h"

namespace stelo::bench {
namespace {

class BenchMultiSpecScope : public MultiSpecScope {
public:
  explicit BenchMultiSpecScope(Prompter &prompter) : field("\\nonexistent\\", prompter, true) {}
  NewGSCFieldObj field;
  int ScopeIndex() const override { return 2; }
  GSCFieldObj *InstrumentField() override { return &field; }
  void ShowMarks(const std::vector<MultiSpecMark> &, bool) override {}
  void EnableDriveButton(bool) override {}
  void ShowMultiSpecMenuItem(bool) override {}
  void RestoreControls() override {}
  void EnableMainMenus(bool) override {}
};

void BM_MultiSpecExposureOf30Objects(benchmark::State &state) {
  const std::filesystem::path cat = InstalledCatalogueDir();
  const std::string pgm = cat.empty() ? std::string() : ProgramPath(cat.parent_path().string());
  if (pgm.empty() || !FileExists(pgm + "SPECTRA\\GALAXIES\\GLXYTMPL.SP")) {
    state.SkipWithError("no built spectra");
    return;
  }
  FakePlatform platform;
  QuietPrompter prompter;
  OptsObj store(prompter, platform);
  store.SetDefaults();
  OptsRec opts = store.Opts();
  opts.PgmDir = pgm;
  opts.SpIndxPath = pgm + "SPECTRA\\JSPECT2\\JSPEC2.SPI";
  opts.GlxySpecPath = pgm + "SPECTRA\\GALAXIES\\";
  opts.TestMode = true;
  BenchMultiSpecScope scope(prompter);
  MultiSpecControl ctl(opts, scope, prompter, nullptr, 12345);
  ctl.Show();
  ctl.SelectObjects();
  for (int k = 0; k < 30; ++k) {
    if (k < 20) {
      FieldGalaxyRec g;
      g.name = "G" + std::to_string(k);
      g.mag = 13.0f + 0.1f * k;
      g.z = 0.02f + 0.001f * k;
      g.T = static_cast<float>(k % 12 - 5);
      g.bMinusV = 0.8f;
      g.screenX = 10 + 10 * k;
      g.screenY = 100;
      scope.field.galaxies.push_back(g);
      ctl.LeftClick(0, 0, FieldPick{1, k});
    } else {
      FieldStarRec s;
      s.name = "S" + std::to_string(k);
      s.vMag = 12.0f;
      s.spectralCode = 50205000;
      s.screenX = 10 + 10 * k;
      s.screenY = 200;
      scope.field.stars.push_back(s);
      ctl.LeftClick(0, 0, FieldPick{0, static_cast<int>(scope.field.stars.size()) - 1});
    }
  }
  if (ctl.SelectionList.size() != 30) {
    state.SkipWithError("selection failed");
    return;
  }
  for (auto _ : state) {
    ctl.List.Entries.clear();
    ctl.List.Lines.clear();
    ctl.List.WindowShown.clear();
    ctl.Init("5");
    ctl.Go();
    ctl.tick();
    ctl.AfterTick();
    benchmark::DoNotOptimize(ctl.List.Entries.back()->Count.data());
  }
  state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_MultiSpecExposureOf30Objects)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace stelo::bench
