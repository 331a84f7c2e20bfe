// Benchmarks of the astronomical foundations.
#include <benchmark/benchmark.h>
