// The program's one uniform random generator.
#include "foundations/Random.h"

#include <chrono>

namespace stelo {

void UniformRandom::SeedFromClock() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  Seed(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

UniformRandom &ProgramRandom() {
  static UniformRandom generator;
  return generator;
}

} // namespace stelo
