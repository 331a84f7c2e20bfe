// The pulsar signal: the 400 MHz pulse profile of the current pulsar and its dispersed samples at any frequency.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundations/Extended.h"
#include "instruments/PhotMath.h"
#include "radio/PlsrList.h"

namespace stelo {

// The pulsar's flux density (mJy) at f MHz: piecewise linear through 400, 600 and 1400 MHz, extrapolated.
Extended FluxAt(const PulsarRec &p, Extended fMHz);

inline constexpr int kProfileLength = 2000;
inline constexpr Extended kDispersionConst = 4150.0L; // s MHz^2 per pc cm^-3

class PlsrObj {
public:
  // seed 0: the generator is seeded from the clock; any other value makes the profile repeatable.
  explicit PlsrObj(uint64_t seed = 0) : seed_(seed) {}

  // Builds the 400 MHz profile of the pulsar (or silence for none) sampled every dt seconds, with the
  // pulse timing of the catalogue ephemeris at the Julian date jd.
  void SetupProfile(const PulsarRec *pulsar, Extended dt, Extended jd);
  // Advances one sample (wrapping after ProfileCount) and gives the value at f MHz.
  Extended NextSample(Extended fMHz);
  // The value at the current sample for f MHz: the profile read ahead by the dispersion delay.
  Extended SampleAt(Extended fMHz) const;
  // How much the signal at f MHz leads the 400 MHz signal, seconds.
  Extended DispersionDelay(Extended fMHz) const { return (kInvSq400 - 1.0L / (fMHz * fMHz)) * DMK; }
  // The 400 MHz profile at t seconds from its start (reduced modulo the span), interpolated, scaled to f.
  Extended SampleAtTime(Extended fMHz, Extended t) const;

  Extended FluxAt(Extended fMHz) const;

  const std::vector<float> &Profile() const { return profile_; } // Profile()[i - 1] is sample i
  Extended P = 0;
  Extended RefMJD = 0;
  Extended DMK = 0;
  static constexpr Extended kInvSq400 = 6.25e-6L;
  std::array<Extended, 5> Spectrum{};
  Extended SampleInterval = 0;
  Extended Span = 0;
  int32_t ProfileCount = kProfileLength;
  Extended Flux400 = 1e-5L;
  int32_t ProfileIndex = kProfileLength;

private:
  uint64_t seed_;
  std::vector<float> profile_;
  std::unique_ptr<NormalCdfTable> cdf_;
  std::unique_ptr<PoissonDeviate> rng_;
};

} // namespace stelo
