// Benchmark of the spectrometer: one timer tick (600 channels of object and sky Poisson draws and the plot ordinates).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "BenchSupport.h"
#include "foundations/Platform.h"
#include "instruments/Spctrmtr.h"
#include "session/Options.h"
#include "sky/Star_Cat.h"

namespace {

using namespace stelo;

class BenchSpecScope : public SpectrometerScope {
public:
  explicit BenchSpecScope(Prompter &prompter) : field("\\nonexistent\\", prompter, true) {}
  NewGSCFieldObj field;
  int ScopeIndex() const override { return 1; }
  Extended PointRA() const override { return 13.0; }
  Extended PointDec() const override { return 28.0; }
  std::optional<FieldStarRec> CenterObject() override { return std::nullopt; }
  double SlitBrightness() override { return 200; }
  GSCFieldObj *InstrumentField() override { return &field; }
  int *AllotCounter() override { return nullptr; }
  void EnableDriveButton(bool) override {}
  void ShowSpectrometerMenuItem(bool) override {}
  void RestoreControls() override {}
  void EnableMainMenus(bool) override {}
};

// A star of V = 8 on the 1 m telescope: about 80 counts per channel in a 10 ms tick, the sky far fainter.
void BM_SpectrometerTick(benchmark::State &state) {
  FakePlatform platform;
  bench::QuietPrompter prompter;
  OptsObj store(prompter, platform);
  store.SetDefaults();
  OptsRec opts = store.Opts();
  opts.SpIndxPath.clear();
  BenchSpecScope scope(prompter);
  uint32_t ms = 0;
  Spectrometer meter(opts, scope, prompter, nullptr, nullptr, 12345, [&ms] { return ms; });
  meter.Show();
  meter.SkyReading = false;
  meter.SkyScale = 1e-5L;
  for (int i = 0; i < kSpecChannels; ++i) meter.Intensity[i] = 0.158L * (0.5L + 0.5L * ((i * 37) % 100) / 100.0L);
  meter.Go();
  for (auto _ : state) {
    ms += 10;
    meter.tick();
    if (meter.Largest > 1000000000) meter.Count.fill(0); // never near the 32-bit limit
    benchmark::DoNotOptimize(meter.Count.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * kSpecChannels);
}
BENCHMARK(BM_SpectrometerTick);

} // namespace
