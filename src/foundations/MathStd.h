// Small numeric helpers: three-component vectors, clamped inverse trigonometry, hour wrapping and
// polynomial interpolation through a few tabulated points.
#pragma once

#include "foundations/Extended.h"

namespace stelo {

// Set by Interpolate when it fails (reset at the start of every call).
extern bool MathError;

struct Vector3 {
  Extended x = 0;
  Extended y = 0;
  Extended z = 0;
  bool operator==(const Vector3 &) const = default;
};

// A spherical triple: r, polar angle theta from +z, azimuth phi from +x towards +y.
struct Spherical3 {
  Extended r = 0;
  Extended theta = 0;
  Extended phi = 0;
};

constexpr Extended Pi = 3.141592653589793238462643383279502884L;
constexpr Extended TwoPi = 2 * Pi;
constexpr Extended HalfPi = Pi / 2;
constexpr Extended DegToRad = Pi / 180;
constexpr Extended HoursToRad = Pi / 12;
constexpr Extended ArcsecToRad = Pi / (180 * 3600.0L);

Vector3 Add(const Vector3 &a, const Vector3 &b);
Vector3 Scale(Extended k, const Vector3 &a);
Vector3 Negate(const Vector3 &a); // Scale(-1, a)
Vector3 Cross(const Vector3 &a, const Vector3 &b);
Extended Dot(const Vector3 &a, const Vector3 &b);
Extended Norm(const Vector3 &a);
// (r, arccos(z / r), atan2(y, x)); a zero vector divides by zero.
Spherical3 ToSpherical(const Vector3 &a);
Vector3 FromSpherical(Extended r, Extended theta, Extended phi);
inline Vector3 FromSpherical(const Spherical3 &s) { return FromSpherical(s.r, s.theta, s.phi); }

// +1 for x >= 0, else -1.
Extended SignOf(Extended x);
// Inverse sine and cosine with the argument first clamped to [-1, +1].
Extended SafeArcSin(Extended x);
Extended SafeArcCos(Extended x);
// h reduced into [0, 24) hours.
Extended WrapHours(Extended h);

// Neville's polynomial interpolation through the n points (xs[i], ys[i]) evaluated at x.
// Returns y and the last correction as the error estimate dy. Sets MathError when n is
// outside 2..10 (result 0) or when two abscissas are equal (result so far).
Extended Interpolate(const Extended *xs, const Extended *ys, int n, Extended x, Extended &dy);

} // namespace stelo
