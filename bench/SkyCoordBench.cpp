// Benchmarks of precession and horizontal coordinates.
#include <benchmark/benchmark.h>

#include "foundations/Coords.h"
#include "foundations/SkyCoord.h"

namespace {

using namespace stelo;

void BM_PrecessEquatorialJ2000ToB1950(benchmark::State &state) {
  Extended ra = 0.1L;
  for (auto _ : state) {
    SkyCoordObj s;
    s.InitEquatorial(2, 1, JD_J2000);
    s.angle1 = ra;
    s.angle2 = 0.4L;
    s.PrecessEquatorial(0, JD_B1950);
    benchmark::DoNotOptimize(s.angle1);
    benchmark::DoNotOptimize(s.angle2);
    ra += 0.001L;
    if (ra > 6) ra = 0.1L;
  }
}
BENCHMARK(BM_PrecessEquatorialJ2000ToB1950);

void BM_EquatorialToHorizontal(benchmark::State &state) {
  SiteCoords site{0.6L, -1.9L, 0};
  SkyCoordObj pos;
  pos.InitEquatorial(0, 1, JD_J2000);
  pos.angle1 = 1.2L;
  pos.angle2 = 0.3L;
  Extended jd = 2455000.5L;
  for (auto _ : state) {
    HorizontalCoords h = EquatorialToHorizontal(site, pos, jd);
    benchmark::DoNotOptimize(h);
    jd += 1e-4L;
  }
}
BENCHMARK(BM_EquatorialToHorizontal);

} // namespace
