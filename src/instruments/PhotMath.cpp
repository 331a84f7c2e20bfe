// Photon statistics and magnitude arithmetic shared by the instruments.
#include "instruments/PhotMath.h"

#include <cmath>

#include "foundations/MathStd.h"
#include "foundations/Random.h"

namespace stelo {

Extended SimpsonIntegrator(const std::function<Extended(Extended)> &f, Extended a, Extended b, Extended tolerance,
                           int maxRefinements) {
  Extended tPrev = -1e30L, sPrev = -1e30L, s = -1e30L, t = 0;
  long intervals = 1;
  for (int j = 1; j <= maxRefinements; ++j) {
    if (j == 1) {
      t = (b - a) / 2 * (f(a) + f(b));
    } else {
      const Extended width = (b - a) / intervals;
      Extended sum = 0;
      for (long k = 1; k <= intervals; ++k) sum += f(a + (k - 0.5L) * width);
      t = 0.5L * (t + (b - a) * sum / intervals);
      intervals *= 2;
    }
    s = (4 * t - tPrev) / 3;
    if (std::fabs(s - sPrev) < tolerance * std::fabs(sPrev)) break;
    sPrev = s;
    tPrev = t;
  }
  return s;
}

NormalCdfTable::NormalCdfTable(int n) : count_(10 * n), values_(count_ + 1, 0) {
  const Extended invSqrtTwoPi = 1 / std::sqrt(6.283185307179586L);
  auto phi = [invSqrtTwoPi](Extended t) { return std::exp(-t * t / 2) * invSqrtTwoPi; };
  for (int i = 1; i <= count_; ++i)
    values_[i] = SimpsonIntegrator(phi, -5, -5 + static_cast<Extended>(i) / n, 1e-7L, 10);
}

Extended NormalCdfTable::Lookup(Extended x) const {
  if (x < -5) return 0;
  if (x > 5) return 1;
  const Extended a = (x + 5) * count_ / 10;
  const int k = static_cast<int>(a);
  if (k >= count_) return values_[count_];
  return values_[k] + (values_[k + 1] - values_[k]) * (a - k);
}

PoissonDeviate::PoissonDeviate(uint64_t seed) {
  if (seed == 0)
    ProgramRandom().SeedFromClock();
  else
    ProgramRandom().Seed(seed);
}

Extended PoissonDeviate::LnGamma(Extended z) {
  static constexpr Extended c[6] = {76.18009173L,    -86.50532033L,   24.01409822L,
                                    -1.231739516L,   0.00120858003L, -5.36382e-6L};
  const Extended x = z - 1;
  Extended tmp = x + 5.5L;
  tmp = (x + 0.5L) * std::log(tmp) - tmp;
  Extended ser = 1;
  for (int j = 0; j < 6; ++j) ser += c[j] / (x + j + 1);
  return tmp + std::log(2.50662827465L * ser);
}

Extended PoissonDeviate::Draw(Extended mean) {
  UniformRandom &u = ProgramRandom();
  if (mean < 12) {
    if (mean != lastMean_) {
      lastMean_ = mean;
      g_ = std::exp(-mean);
    }
    long k = -1;
    Extended t = 1;
    do {
      ++k;
      t *= u.Next();
    } while (t > g_);
    return k;
  }
  if (mean != lastMean_) {
    lastMean_ = mean;
    sq_ = std::sqrt(2 * mean);
    logMean_ = std::log(mean);
    g_ = mean * logMean_ - LnGamma(mean + 1);
  }
  Extended e, t;
  do {
    Extended y;
    do {
      y = std::tan(Pi * u.Next());
      e = sq_ * y + mean;
    } while (e < 0);
    e = std::trunc(e);
    const Extended x = e * logMean_ - LnGamma(e + 1) - g_;
    const Extended w = x < -30 ? 0 : std::exp(x);
    t = 0.9L * (1 + y * y) * w;
  } while (u.Next() > t);
  return e;
}

Extended FractionMag(Extended m, Extended f) { return f > 0 ? m - 2.5L * std::log10(f) : 30; }

Extended CombineMags(Extended m1, Extended m2) {
  return m2 - 2.5L * std::log10(1 + std::pow(10.0L, (m1 - m2) / -2.5L));
}

} // namespace stelo
