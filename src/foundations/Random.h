// The program's one uniform random generator: every random number of the simulation comes from here.
#pragma once

#include <cstdint>
#include <random>

namespace stelo {

class UniformRandom {
public:
  explicit UniformRandom(uint64_t seed = 1) { Seed(seed); }

  void Seed(uint64_t seed) {
    seed_ = seed;
    engine_.seed(seed);
  }
  // Seeds from the computer's clock.
  void SeedFromClock();
  uint64_t LastSeed() const { return seed_; }

  // Uniform in [0, 1).
  double Next() { return std::generate_canonical<double, 53>(engine_); }
  // Uniform integer in 0..n-1 (0 when n <= 0).
  int NextInt(int n) {
    if (n <= 0) return 0;
    int k = static_cast<int>(Next() * n);
    return k >= n ? n - 1 : k;
  }

private:
  std::mt19937_64 engine_;
  uint64_t seed_ = 1;
};

// The generator shared by the whole program.
UniformRandom &ProgramRandom();

} // namespace stelo
