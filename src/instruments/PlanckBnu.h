// The Planck function B_nu(T) in cgs units, as a function object of frequency for one temperature.
#pragma once

#include <cmath>

namespace stelo {

class PlanckBnu {
public:
  explicit PlanckBnu(double tempK = 0) : temp_(tempK) {}
  void SetTemp(double tempK) { temp_ = tempK; }
  double Temp() const { return temp_; }
  // B_nu in erg s^-1 cm^-2 Hz^-1 sr^-1 at nu hertz; 0 for a non-positive temperature or frequency.
  double operator()(double nu) const {
    if (temp_ <= 0 || nu <= 0) return 0;
    constexpr double h = 6.62607015e-27, c = 2.99792458e10, k = 1.380649e-16;
    const double x = h * nu / (k * temp_);
    return 2.0 * h * nu * nu * nu / (c * c) / std::expm1(x);
  }

private:
  double temp_;
};

} // namespace stelo
