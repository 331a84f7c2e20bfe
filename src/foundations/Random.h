// The program's one uniform random generator: every random number of the simulation comes from here.
#pragma once

#include <cstddef>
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
  // n uniform numbers in [0, 1) from the same engine, 53 bits each, for the hot loops of the image synthesis.
  void Fill(double *out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
  }
  // The same with 32 bits each, two from every step of the engine: for noise, where 2^-32 is resolution enough.
  void FillCoarse(double *out, size_t n) {
    size_t i = 0;
    for (; i + 1 < n; i += 2) {
      const uint64_t r = engine_();
      out[i] = static_cast<double>(r >> 32) * 0x1.0p-32;
      out[i + 1] = static_cast<double>(r & 0xFFFFFFFFu) * 0x1.0p-32;
    }
    if (i < n) out[i] = static_cast<double>(engine_() >> 32) * 0x1.0p-32;
  }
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
