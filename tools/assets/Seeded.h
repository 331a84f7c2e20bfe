// A seeded random sequence that is the same on every platform and compiler (splitmix64).
#pragma once

#include <cstdint>

namespace stelo::assets {

class Seeded {
public:
  explicit Seeded(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  double white() { return 2 * uniform() - 1; }
  // Roughly normal (sum of four uniforms), mean 0, deviation 1.
  double gauss() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508; }

private:
  uint64_t state_;
};

} // namespace stelo::assets
