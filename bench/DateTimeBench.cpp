// Benchmarks of the right-ascension text and of setting a clock from a serial and reading its Julian date.
#include <benchmark/benchmark.h>

#include "foundations/DateTime.h"

namespace {

using namespace stelo;

void BM_SexagesimalTextRA(benchmark::State &state) {
  Extended ra = 0.123456789L;
  for (auto _ : state) {
    std::string text = SexagesimalText(2, "h ", "m ", "s", ra);
    benchmark::DoNotOptimize(text);
    ra += 0.0137L;
    if (ra >= 24) ra -= 24;
  }
}
BENCHMARK(BM_SexagesimalTextRA);

void BM_SetFromSerialJulianDate(benchmark::State &state) {
  DateTimeObj clock;
  clock.zoneOffset = 5.0L / 24;
  double serial = 39965.1666;
  for (auto _ : state) {
    clock.SetFromSerial(serial);
    Extended jd = clock.JulianDate();
    benchmark::DoNotOptimize(jd);
    serial += 0.0123;
  }
}
BENCHMARK(BM_SetFromSerialJulianDate);

} // namespace
