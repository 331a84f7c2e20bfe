// Small numeric helpers: vectors, clamped inverse trigonometry, hour wrapping, interpolation.
#include "foundations/MathStd.h"

#include <cmath>

namespace stelo {

bool MathError = false;

Vector3 Add(const Vector3 &a, const Vector3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vector3 Scale(Extended k, const Vector3 &a) { return {k * a.x, k * a.y, k * a.z}; }

Vector3 Negate(const Vector3 &a) { return Scale(-1, a); }

Vector3 Cross(const Vector3 &a, const Vector3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Extended Dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Extended Norm(const Vector3 &a) { return std::sqrt(Dot(a, a)); }

Spherical3 ToSpherical(const Vector3 &a) {
  Spherical3 s;
  s.r = Norm(a);
  s.theta = std::acos(a.z / s.r);
  s.phi = std::atan2(a.y, a.x);
  return s;
}

Vector3 FromSpherical(Extended r, Extended theta, Extended phi) {
  const Extended st = std::sin(theta);
  return {r * st * std::cos(phi), r * st * std::sin(phi), r * std::cos(theta)};
}

Extended SignOf(Extended x) { return x >= 0 ? 1 : -1; }

static Extended Clamp1(Extended x) { return x > 1 ? 1 : (x < -1 ? -1 : x); }

Extended SafeArcSin(Extended x) { return std::asin(Clamp1(x)); }

Extended SafeArcCos(Extended x) { return std::acos(Clamp1(x)); }

Extended WrapHours(Extended h) {
  Extended q = h / 24;
  Extended r = (q - std::trunc(q)) * 24;
  if (r < 0) r += 24;
  return r;
}

Extended Interpolate(const Extended *xs, const Extended *ys, int n, Extended x, Extended &dy) {
  constexpr int MaxPoints = 10;
  MathError = false;
  dy = 0;
  if (n < 2 || n > MaxPoints) {
    MathError = true;
    return 0;
  }
  Extended c[MaxPoints];
  Extended d[MaxPoints];
  int ns = 0;
  Extended dif = std::fabs(x - xs[0]);
  for (int i = 0; i < n; ++i) {
    const Extended dift = std::fabs(x - xs[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[i] = ys[i];
    d[i] = ys[i];
  }
  // ns counts the points above the path through the tableau; start at the nearest point.
  Extended y = ys[ns];
  for (int m = 1; m < n; ++m) {
    for (int i = 0; i < n - m; ++i) {
      const Extended ho = xs[i] - x;
      const Extended hp = xs[i + m] - x;
      const Extended w = c[i + 1] - d[i];
      Extended den = ho - hp;
      if (den == 0) {
        MathError = true;
        return y;
      }
      den = w / den;
      d[i] = hp * den;
      c[i] = ho * den;
    }
    if (2 * ns < n - m) {
      dy = c[ns];
    } else {
      --ns;
      dy = d[ns];
    }
    y += dy;
  }
  return y;
}

} // namespace stelo
