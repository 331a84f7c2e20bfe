// Benchmark of the wedge plot: drawing 1,000 galaxies (and a pooled set of as many) into a picture.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "BenchSupport.h"
#include "analysis/WdgPlot.h"
#include "foundations/Random.h"
#include "session/Options.h"

namespace {

using namespace stelo;

// Fonts need a GUI application (offscreen: no display is needed).
void EnsureGuiApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "stelo_bench";
  static char *argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

void BM_WedgePlotDraw(benchmark::State &state) {
  EnsureGuiApp();
  bench::QuietPrompter prompter;
  OptsRec opts;
  LSSRsltsObj data(prompter, opts);
  WedgePlotObj plot(data, opts, prompter);
  UniformRandom random(7);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    LSSRedshiftRec r;
    r.ID = "G" + std::to_string(i);
    r.RA = 8 + 9 * random.Next();
    r.Dec = 26.5 + 6 * random.Next();
    r.Z = static_cast<float>(0.04 * random.Next());
    r.DateTime = i;
    data.List.Items.push_back(r);
    if (state.range(1)) data.GroupList.Items.push_back(r);
  }
  plot.Opts.AutoPlot = state.range(1) != 0;
  plot.Opts.PointStyle = 1;
  plot.Opts.PointSize = 2;
  QImage image(kWedgeSize, kWedgeSize, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    plot.Draw(p, false);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WedgePlotDraw)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

} // namespace
