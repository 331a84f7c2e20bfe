// Photon statistics and magnitude arithmetic shared by the instruments: Poisson deviates, the tabulated normal distribution, Simpson integration, magnitude sums and fractions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundations/Extended.h"

namespace stelo {

// Integrates f over [a, b] by successive trapezoid refinement with Simpson's extrapolation. Stops at the
// first refinement whose estimate differs from the previous one by less than tolerance x |previous|, or
// after maxRefinements refinements; returns the last estimate.
Extended SimpsonIntegrator(const std::function<Extended(Extended)> &f, Extended a, Extended b, Extended tolerance,
                           int maxRefinements);

// The cumulative normal distribution tabulated from -5 to +5 with n steps per unit (10 x n intervals).
// values[i] is the integral of the unit normal density from -5 to -5 + i/n.
class NormalCdfTable {
public:
  explicit NormalCdfTable(int n = 10);

  // Phi(x): 0 below -5, 1 above +5, else linear interpolation in the table.
  Extended Lookup(Extended x) const;
  Extended operator()(Extended x) const { return Lookup(x); }
  // Phi(a) - Phi(b).
  Extended Difference(Extended a, Extended b) const { return Lookup(a) - Lookup(b); }

  int count() const { return count_; }
  const std::vector<Extended> &values() const { return values_; }

private:
  int count_;
  std::vector<Extended> values_;
};

// Poisson-distributed whole numbers drawn from the program's one uniform generator (ProgramRandom()).
// Creating one with seed 0 reseeds that generator from the clock; a non-zero seed sets its seed.
class PoissonDeviate {
public:
  explicit PoissonDeviate(uint64_t seed = 0);

  // One deviate with the given mean (a mean of 0 or less gives 0). Below 12 by multiplying uniforms,
  // from 12 on by rejection from a Lorentzian comparison function.
  Extended Draw(Extended mean);
  Extended operator()(Extended mean) { return Draw(mean); }

  // ln Gamma(z) by the six-term series (z > 0).
  static Extended LnGamma(Extended z);

private:
  Extended lastMean_ = -1;
  Extended sq_ = 0, logMean_ = 0, g_ = 0;
};

// Poisson-distributed whole numbers from the program's one uniform generator, for instruments that draw
// hundreds of deviates per timer tick: the same distribution as PoissonDeviate, in double precision, by
// multiplying uniforms below a mean of 10 and by transformed rejection with squeeze (Hoermann 1993, "The
// transformed rejection method for generating Poisson random variables", PTRS) from 10 on, which needs no
// logarithm for most deviates. It does not seed the generator.
class FastPoissonDeviate {
public:
  double Draw(double mean);
  double operator()(double mean) { return Draw(mean); }

private:
  double lastSmallMean_ = -1, expMinusMean_ = 0;
};

// Cousins R and I relative to Johnson V of a star.
struct CousinsColours {
  Extended vMinusR = 0; // V - Rc
  Extended vMinusI = 0; // V - Ic
};

// V - Rc and V - Ic of the mean dwarf sequence (O9V .. M9V), interpolated in B - V when bMinusV is known
// (below 30), else in the spectral type of spectralCode (classes O to M; luminosity ignored). Colours
// beyond the ends of the sequence take the end values. Nothing when neither B - V nor a type O..M is known.
std::optional<CousinsColours> CousinsColoursOf(Extended bMinusV, int32_t spectralCode);

// The magnitude of the fraction f of the light of magnitude m: m - 2.5 log10(f), or 30 when f <= 0.
Extended FractionMag(Extended m, Extended f);
// The magnitude of the summed light of two magnitudes.
Extended CombineMags(Extended m1, Extended m2);

} // namespace stelo
