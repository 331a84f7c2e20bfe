// Sun, Earth and asteroid orbits: the solar series, orbit records and element sets, Kepler's equation for
// every conic, heliocentric and geocentric positions with light time, and the apparent magnitude.
#include "foundations/Orbit_Pr.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/BinaryIO.h"
#include "foundations/Coords.h"

namespace stelo {

namespace {

constexpr Extended kGM[kCentralBodyCount] = {
    132712440000.0L,         22032.080483431833L, 324858.7657747963L, 403503.247L,
    42828.28660958915L,      126712598.46278703L, 37939519.72555746L, 5780158.536585365L,
    6871307.8595837215L,     1020.8649230769231L, 4902.799L,          403503.3087514309L};

// The solar series of Bretagnon and Simon (1986), Planetary Programs and Tables from -4000 to +2800:
// longitude amplitude l (1e-7 rad), radius amplitude r (1e-7 AU), phase alpha (rad), frequency nu
// (rad per 10000 Julian years).
struct SolarTerm {
  double l, r, alpha, nu;
};
constexpr SolarTerm kSolarTerms[50] = {
#include "foundations/SolarSeries.inc"
};

// The series terms and the successive values of s in Landgraf's method stop below this (tighter than the
// anomaly tolerance, so that the anomaly it gives meets kKeplerTolerance).
constexpr Extended kLandgrafTolerance = 1e-14L;

Extended ReduceAngle(Extended a) {
  Extended r = a - TwoPi * std::floor(a / TwoPi);
  if (r >= TwoPi || r < 0) r = 0;
  return r;
}

// Sine and cosine of one angle in one call, in double precision: the anomaly solvers run them for every
// orbit of a list, extended-precision sine and cosine cost several times more (their argument reduction
// dominated the list's time), and double precision keeps the residual of Kepler's equation near 1e-16.
inline void SinCos(Extended x, Extended &s, Extended &c) {
  double sd, cd;
#if defined(__GLIBC__)
  ::sincos(static_cast<double>(x), &sd, &cd);
#else
  sd = std::sin(static_cast<double>(x));
  cd = std::cos(static_cast<double>(x));
#endif
  s = sd;
  c = cd;
}

// Into (-pi, pi].
Extended ReduceSigned(Extended a) {
  Extended r = ReduceAngle(a);
  if (r > Pi) r -= TwoPi;
  return r;
}

// The elliptic-style third-order correction loop shared by the elliptic and hyperbolic equations:
// f(x) = g(x) - M with first and second derivative pieces supplied by the caller.
template <class Eval> bool SolveThirdOrder(Extended &x, Eval eval) {
  for (int k = 0;; ++k) {
    Extended f, fp, s, c; // f, f', the "e sin" and "e cos" pieces
    eval(x, f, fp, s, c);
    if (std::fabs(f) <= kKeplerTolerance) return true;
    if (k >= kKeplerMaxCorrections || !std::isfinite(f)) return false;
    const Extended d1 = -f / fp;
    const Extended g = fp + s * d1 / 2;
    const Extended d2 = -f / g;
    const Extended h = g + c * d2 * d2 / 6;
    x -= f / h;
  }
}

// Barker's equation s + s^3/3 = Q by Newton's iteration from s = 0.
bool SolveBarker(Extended Q, Extended &s) {
  s = 0;
  for (int k = 0; k < 200; ++k) {
    const Extended next = (Q + 2 * s * s * s / 3) / (s * s + 1);
    const Extended diff = std::fabs(next - s);
    s = next;
    if (diff < 1e-10L) {
      // One more step makes the residual negligible beside the tolerance.
      s = (Q + 2 * s * s * s / 3) / (s * s + 1);
      return std::isfinite(s);
    }
    if (!std::isfinite(s)) return false;
  }
  return false;
}

void GaussVectors(const OrbitElements &el, Vector3 &P, Vector3 &Q) {
  const Extended co = std::cos(el.peri), so = std::sin(el.peri);
  const Extended cn = std::cos(el.node), sn = std::sin(el.node);
  const Extended ci = std::cos(el.i), si = std::sin(el.i);
  P = {co * cn - so * sn * ci, co * sn + so * cn * ci, so * si};
  Q = {-so * cn - co * sn * ci, -so * sn + co * cn * ci, co * si};
}

// Position (km) from the true anomaly with the Gaussian vectors.
Vector3 PositionAt(const OrbitElements &el, Extended nu, const Vector3 &P, const Vector3 &Q) {
  const Extended p = (1 + el.e) * el.q;
  const Extended r = p / (1 + el.e * std::cos(nu));
  const Extended c = r * std::cos(nu), s = r * std::sin(nu);
  return {c * P.x + s * Q.x, c * P.y + s * Q.y, c * P.z + s * Q.z};
}

} // namespace

Extended CentralBodyGM(int index) { return index >= 0 && index < kCentralBodyCount ? kGM[index] : 0; }

// ---------------------------------------------------------------------------------------------
// Sun and Earth

EclipticPoint SunGeocentric(int mode, Extended jd) {
  const Extended U = (jd - 2451545.0L) / 3652500.0L;
  Extended sumL = 0, sumR = 0;
  for (const SolarTerm &t : kSolarTerms) {
    const Extended arg = t.alpha + t.nu * U;
    sumL += t.l * std::sin(arg);
    if (t.r != 0) sumR += t.r * std::cos(arg);
  }
  EclipticPoint out;
  Extended L = 4.9353929L + 62833.196168L * U + 1e-7L * sumL;
  switch (mode) {
  case 0:
    break;
  case 1:
    L += (-993 + 17 * std::cos(3.10L + 62830.14L * U)) * 1e-7L + NutationInLongitude(jd);
    break;
  case 2:
    L += 17 * std::cos(3.10L + 62830.14L * U) * 1e-7L;
    break;
  default:
    L = 0;
  }
  out.longitude = ReduceAngle(L);
  out.latitude = 0;
  out.radius = 1.0001026L + 1e-7L * sumR;
  return out;
}

EclipticPoint EarthHeliocentric(Extended jd) {
  EclipticPoint p = SunGeocentric(0, jd);
  p.longitude = p.longitude >= Pi ? p.longitude - Pi : p.longitude + Pi;
  return p;
}

Vector3 EarthHeliocentricVector(Extended jd) {
  const EclipticPoint p = EarthHeliocentric(jd);
  const Extended r = p.radius * kKmPerAU;
  return {r * std::cos(p.longitude), r * std::sin(p.longitude), 0};
}

Rotation3 EclipticPrecessionRotation(Extended fromJD, Extended toJD) {
  Rotation3 r;
  // The columns are the precessed unit vectors of the three axes.
  const Extended lat[3] = {0, 0, HalfPi}, lon[3] = {0, HalfPi, 0};
  for (int c = 0; c < 3; ++c) {
    SkyCoordObj p;
    p.InitEcliptic(0, 1, fromJD);
    p.angle1 = lat[c];
    p.angle2 = lon[c];
    p.PrecessEcliptic(2, toJD);
    const Extended cb = std::cos(p.angle1);
    r.m[0][c] = cb * std::cos(p.angle2);
    r.m[1][c] = cb * std::sin(p.angle2);
    r.m[2][c] = std::sin(p.angle1);
  }
  return r;
}

EarthState EarthStateAt(Extended jd) {
  const EclipticPoint p = EarthHeliocentric(jd);
  EarthState e;
  e.jd = jd;
  e.radiusAU = p.radius;
  const Extended r = p.radius * kKmPerAU;
  e.vector = {r * std::cos(p.longitude), r * std::sin(p.longitude), 0};
  e.toDate = EclipticPrecessionRotation(JD_J2000, jd);
  // Back to the J2000.0 ecliptic (the transpose), then to the J2000.0 equator by the mean obliquity.
  const Extended eps = MeanObliquity(JD_J2000), ce = std::cos(eps), se = std::sin(eps);
  const Rotation3 &t = e.toDate;
  for (int c = 0; c < 3; ++c) {
    const Extended x = t.m[c][0], y = t.m[c][1], z = t.m[c][2];
    e.toJ2000Equator.m[0][c] = x;
    e.toJ2000Equator.m[1][c] = ce * y - se * z;
    e.toJ2000Equator.m[2][c] = se * y + ce * z;
  }
  return e;
}

// ---------------------------------------------------------------------------------------------
// Records

void WriteOrbitFileRec(std::string &out, const OrbitFileRec &rec) {
  ByteWriter w(out);
  w.u8(rec.lead).strN(rec.name, 40).strN(rec.number, 8).f80(rec.epoch);
  w.f80(rec.position.x).f80(rec.position.y).f80(rec.position.z);
  w.f80(rec.velocity.x).f80(rec.velocity.y).f80(rec.velocity.z);
  w.u8(rec.centralBody).u8(rec.magLaw).f80(rec.magH).f80(rec.magG);
  w.u8(rec.nutationFlag).u8(rec.frame).u8(rec.epochKind).f80(rec.equinox);
  w.u8(rec.groupCode).u8(rec.notes[0]).u8(rec.notes[1]).u8(rec.notes[2]).u8(rec.typeCode).u8(rec.extraNote);
}

OrbitFileRec ReadOrbitFileRec(const uint8_t *bytes) {
  ByteReader r(bytes, kOrbitFileRecSize);
  OrbitFileRec rec;
  rec.lead = r.u8();
  rec.name = r.strN(40);
  rec.number = r.strN(8);
  rec.epoch = r.f80();
  rec.position.x = r.f80();
  rec.position.y = r.f80();
  rec.position.z = r.f80();
  rec.velocity.x = r.f80();
  rec.velocity.y = r.f80();
  rec.velocity.z = r.f80();
  rec.centralBody = r.u8();
  rec.magLaw = r.u8();
  rec.magH = r.f80();
  rec.magG = r.f80();
  rec.nutationFlag = r.u8();
  rec.frame = r.u8();
  rec.epochKind = r.u8();
  rec.equinox = r.f80();
  rec.groupCode = r.u8();
  for (uint8_t &n : rec.notes) n = r.u8();
  rec.typeCode = r.u8();
  rec.extraNote = r.u8();
  return rec;
}

bool OrbitFileRecUsable(const OrbitFileRec &rec) {
  const Extended values[] = {rec.epoch,      rec.position.x, rec.position.y, rec.position.z, rec.velocity.x,
                             rec.velocity.y, rec.velocity.z, rec.magH,       rec.magG,       rec.equinox};
  for (Extended v : values)
    if (!std::isfinite(v) || std::fabs(v) > 1e15L) return false;
  if (rec.centralBody >= kCentralBodyCount) return false;
  const Extended r = Norm(rec.position);
  const Vector3 h = Cross(rec.position, rec.velocity);
  // A body on a straight line through the centre (or at it) has no orbital plane.
  return r > 1 && Norm(h) > 1e-9L * r * Norm(rec.velocity) && Norm(h) > 0;
}

std::string OrbitFrameLabel(int epochKind, Extended equinox) {
  if (epochKind == 0) {
    if (equinox == JD_B1950) return "B1950.0";
    if (equinox == 2415020.3135L) return "B1900.0";
  } else if (epochKind == 1) {
    if (equinox == JD_J2000) return "J2000.0";
    if (equinox == 2469807.5L) return "J2050.0";
  } else if (epochKind == 2) {
    return "True of Date";
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Elements

int OrbitType(Extended e) {
  if (e == 0) return 0;
  if (e < 0.98L) return 1;
  if (e <= 1.02L) return 2;
  return 3;
}

OrbitElements ElementsFromState(const OrbitFileRec &rec) {
  OrbitElements el;
  el.nutationFlag = rec.nutationFlag;
  el.epochKind = rec.epochKind;
  el.equinox = rec.equinox;
  el.name = rec.name;
  el.number = rec.number;
  el.magLaw = rec.magLaw;
  el.magH = rec.magH;
  el.magG = rec.magG;
  el.centralBody = rec.centralBody;
  el.epoch = rec.epoch;
  const Extended GM = CentralBodyGM(rec.centralBody);
  const Vector3 &rv = rec.position, &vv = rec.velocity;
  const Extended r = Norm(rv), v2 = Dot(vv, vv), rdotv = Dot(rv, vv);
  Extended inva = 2 / r - v2 / GM;
  Extended a = std::fabs(inva) <= 1e-20L ? 0 : 1 / inva;
  const Vector3 ev = Add(Scale(v2 / GM - 1 / r, rv), Scale(-rdotv / GM, vv));
  const Vector3 h = Cross(rv, vv);
  const Vector3 node{-h.y, h.x, 0};
  const Extended e = Norm(ev), hn = Norm(h), nn = Norm(node);
  el.e = e;
  el.q = hn * hn / (GM * (1 + e));
  el.i = SafeArcCos(h.z / hn);
  el.node = nn > 0 ? SafeArcCos(node.x / nn) : 0;
  if (node.y < 0) el.node = TwoPi - el.node;
  el.peri = nn > 0 && e > 0 ? SafeArcCos(Dot(node, ev) / (nn * e)) : 0;
  if (ev.z < 0) el.peri = TwoPi - el.peri;
  if (el.node == TwoPi) el.node = 0;
  if (el.peri == TwoPi) el.peri = 0;

  // The true anomaly, measured in the orbital plane from the perihelion (or, on a circle, the node).
  Vector3 dir = e > 0 ? Scale(1 / e, ev) : (nn > 0 ? Scale(1 / nn, node) : Vector3{1, 0, 0});
  const Vector3 hhat = Scale(1 / hn, h);
  const Extended nu = std::atan2(Dot(Cross(dir, rv), hhat), Dot(dir, rv));

  Extended M = 0, n = 0;
  if (e < 0.9999999L) {
    const Extended E = 2 * std::atan2(std::sqrt(1 - e) * std::sin(nu / 2), std::sqrt(1 + e) * std::cos(nu / 2));
    M = ReduceSigned(E - e * std::sin(E));
    n = std::sqrt(GM / std::fabs(a * a * a));
  } else if (e <= 1.0000001L) {
    const Extended D = std::tan(nu / 2);
    M = D + D * D * D / 3;
    n = std::sqrt(GM * (1 + e) / (4 * el.q * el.q * el.q));
  } else {
    const Extended th = std::sqrt((e - 1) / (e + 1)) * std::tan(nu / 2);
    const Extended F = 2 * std::atanh(th);
    M = e * std::sinh(F) - F;
    n = std::sqrt(GM / std::fabs(a * a * a));
  }
  el.T = rec.epoch - M / (n * 86400);

  const int type = OrbitType(e);
  if (type == 2) {
    el.a = el.q;
    el.n = std::sqrt(GM * (1 + e) / (4 * el.q * el.q * el.q));
  } else {
    el.a = el.q / (1 - e);
    el.n = std::sqrt(GM / std::fabs(el.a * el.a * el.a));
  }
  el.M = (rec.epoch - el.T) * 86400 * el.n;
  if (type <= 1) el.M = ReduceAngle(el.M);
  return el;
}

Extended MeanAnomalyAt(const OrbitElements &el, Extended jd) {
  return ReduceAngle(el.M + (jd - el.epoch) * el.n * 86400);
}

Extended OrbitPeriodYears(const OrbitElements &el) { return TwoPi / el.n / 31556926.08L; }

bool SolveEccentricAnomaly(const OrbitElements &el, Extended jd, Extended &E) {
  const Extended e = el.e;
  // The equation is odd in E: solve for |M| (the starting value is made for 0 <= M <= pi) and give the root
  // M's sign.
  const Extended Ms = ReduceSigned((jd - el.T) * el.n * 86400);
  const Extended M = std::fabs(Ms);
  const Extended sM = std::sin(static_cast<double>(M));
  E = M + e * sM / (1 - std::sin(static_cast<double>(M + e)) + sM);
  const bool ok = SolveThirdOrder(E, [&](Extended x, Extended &f, Extended &fp, Extended &s, Extended &c) {
    Extended sx, cx;
    SinCos(x, sx, cx);
    const Extended es = e * sx, ec = e * cx;
    f = x - es - M;
    fp = 1 - ec;
    s = es;
    c = ec;
  });
  if (Ms < 0) E = -E;
  return ok;
}

Extended SolveKepler(const OrbitElements &el, Extended jd, bool &error) {
  error = false;
  const Extended dt = jd - el.T;
  const Extended e = el.e;
  switch (OrbitType(e)) {
  case 0:
    return dt * el.n * 86400;
  case 1: {
    Extended E = 0;
    if (!SolveEccentricAnomaly(el, jd, E)) {
      error = true;
      return 0;
    }
    return 2 * std::atan(std::sqrt((1 + e) / (1 - e)) * std::tan(E / 2));
  }
  case 2: {
    const Extended qAU = el.q / kKmPerAU;
    const Extended W = kGaussK * std::sqrt((1 + e) / qAU) / (2 * qAU);
    const Extended Q = W * dt;
    Extended s = 0;
    if (!SolveBarker(Q, s)) {
      error = true;
      return 0;
    }
    if (e != 1) {
      const Extended lambda = (1 - e) / (1 + e);
      int l = 0;
      Extended s0;
      do {
        s0 = s;
        const Extended y = s * s;
        Extended g1 = -y * s;
        Extended R = Q + 2 * lambda * s * y / 3;
        Extended z = 1, f;
        do {
          z += 1;
          if (z > 50) {
            error = true;
            return 0;
          }
          g1 = -g1 * lambda * y;
          f = g1 * (z - (z + 1) * lambda) / (2 * z + 1);
          if (!(std::fabs(f) <= 10000)) {
            error = true;
            return 0;
          }
          R += f;
        } while (!(std::fabs(f) < kLandgrafTolerance));
        if (++l > 50) {
          error = true;
          return 0;
        }
        Extended s1;
        int guard = 0;
        do {
          s1 = s;
          s = (2 * s * s * s / 3 + R) / (s * s + 1);
          if (++guard > 200 || !std::isfinite(s)) {
            error = true;
            return 0;
          }
        } while (!(std::fabs(s - s1) < kLandgrafTolerance * (1 + std::fabs(s))));
      } while (!(std::fabs(s - s0) < kLandgrafTolerance * (1 + std::fabs(s))));
    }
    return 2 * std::atan(s);
  }
  default: {
    const Extended M = dt * el.n * 86400;
    // The equation is odd in F: solve for |M| and give the root M's sign.
    const Extended aM = std::fabs(M);
    Extended F = std::log(2 * aM / e + 1.8L);
    const bool ok = SolveThirdOrder(F, [&](Extended x, Extended &f, Extended &fp, Extended &s, Extended &c) {
      const Extended es = e * std::sinh(x), ec = e * std::cosh(x);
      f = es - x - aM;
      fp = ec - 1;
      s = es;
      c = ec;
    });
    if (!ok) {
      error = true;
      return 0;
    }
    if (M < 0) F = -F;
    return 2 * std::atan(std::sqrt((e + 1) / (e - 1)) * std::tanh(F / 2));
  }
  }
}

OrbitFileRec StateFromElements(const OrbitElements &el, Extended jd, bool &error) {
  OrbitFileRec rec;
  rec.nutationFlag = el.nutationFlag;
  rec.frame = 0;
  rec.epochKind = el.epochKind;
  rec.equinox = el.equinox;
  rec.name = el.name;
  rec.number = el.number;
  rec.magLaw = el.magLaw;
  rec.magH = el.magH;
  rec.magG = el.magG;
  rec.centralBody = el.centralBody;
  rec.epoch = jd;
  const Extended nu = SolveKepler(el, jd, error);
  if (error) return rec;
  const Extended GM = CentralBodyGM(el.centralBody);
  Vector3 P, Q;
  GaussVectors(el, P, Q);
  const Extended p = (1 + el.e) * el.q;
  const Extended r = p / (1 + el.e * std::cos(nu));
  const Extended vr = std::sqrt(GM / p) * el.e * std::sin(nu);
  const Extended nudot = std::sqrt(GM * p) / (r * r);
  const Extended cn = std::cos(nu), sn = std::sin(nu);
  rec.position = Add(Scale(r * cn, P), Scale(r * sn, Q));
  rec.velocity = Add(Scale(vr * cn - r * nudot * sn, P), Scale(vr * sn + r * nudot * cn, Q));
  return rec;
}

void PrecessElements(OrbitElements &el, int kind, Extended jd) {
  if (jd == el.equinox) return;
  const EclipticPrecessionAngles ang = EclipticPrecessionBetween(el.equinox, jd);
  const Extended eta = ang.eta, bigPi = ang.bigPi, p = ang.p;
  const Extended oldI = el.i;
  const Extended D = el.node - bigPi;
  const Extended sE = std::sin(eta), cE = std::cos(eta), sI = std::sin(oldI), cI = std::cos(oldI);
  const Extended sD = std::sin(D), cD = std::cos(D);
  if (std::fabs(oldI) <= 1e-20L) {
    el.i = eta;
    el.node = p + bigPi + Pi;
  } else {
    const Extended A = cE * sI * cD - sE * cI;
    el.node = p + bigPi + std::atan2(sI * sD, A);
    if (std::fabs(oldI) <= 0.01L)
      el.i = SafeArcSin(std::sqrt((sI * sD) * (sI * sD) + A * A));
    else
      el.i = SafeArcCos(cE * cI + sE * sI * cD);
  }
  el.peri += std::atan2(-sE * sD, cE * sI - sE * cI * cD);
  el.node = ReduceAngle(el.node);
  el.peri = ReduceAngle(el.peri);
  el.equinox = jd;
  el.epochKind = static_cast<uint8_t>(kind);
}

Extended AsteroidMagnitude(Extended H, Extended G, Extended r, Extended delta, Extended earthSun) {
  if (!(r > 0) || !(delta > 0)) return std::numeric_limits<Extended>::quiet_NaN();
  // A magnitude needs no more than double precision (this runs for every orbit of a list).
  const double rd = static_cast<double>(r), dd = static_cast<double>(delta), R = static_cast<double>(earthSun);
  const double cosBeta = std::clamp((rd * rd + dd * dd - R * R) / (2 * rd * dd), -1.0, 1.0);
  // tan(beta / 2) from cos beta.
  const double t = std::sqrt((1 - cosBeta) / (1 + cosBeta));
  const double phi1 = std::exp(-3.33 * std::pow(t, 0.63));
  const double phi2 = std::exp(-1.87 * std::pow(t, 1.22));
  const double g = static_cast<double>(G);
  return H + 5 * std::log10(rd * dd) - 2.5 * std::log10((1 - g) * phi1 + g * phi2);
}

// ---------------------------------------------------------------------------------------------
// A body on its orbit

OrbitBodyObj::OrbitBodyObj(const OrbitFileRec &rec) : elements(ElementsFromState(rec)) {
  PrecessElements(elements, 1, JD_J2000);
}

Vector3 OrbitBodyObj::HelioVector(Extended jd, const Rotation3 &toDate) {
  if (!pqValid_) {
    GaussVectors(elements, P_, Q_);
    pqValid_ = true;
  }
  Vector3 orbital;
  if (OrbitType(elements.e) == 1) {
    // An ellipse: the place straight from the eccentric anomaly (the same point as from the true anomaly).
    Extended E = 0;
    if (!SolveEccentricAnomaly(elements, jd, E)) {
      error = true;
      return {};
    }
    const Extended e = elements.e, a = elements.q / (1 - e);
    Extended sE, cE;
    SinCos(E, sE, cE);
    const Extended x = a * (cE - e), y = a * std::sqrt(1 - e * e) * sE;
    orbital = Add(Scale(x, P_), Scale(y, Q_));
  } else {
    bool err = false;
    const Extended nu = SolveKepler(elements, jd, err);
    if (err) {
      error = true;
      return {};
    }
    orbital = PositionAt(elements, nu, P_, Q_);
  }
  // J2000.0 ecliptic, precessed to the ecliptic and equinox of date.
  return toDate.Apply(orbital);
}

SkyCoordObj OrbitBodyObj::HeliocentricPosition(Extended jd) {
  error = false;
  SkyCoordObj out;
  out.InitEcliptic(0, 2, jd);
  const Vector3 v = HelioVector(jd, EclipticPrecessionRotation(JD_J2000, jd));
  if (error) return out;
  out.SetVector(v);
  FromVector(out, out);
  out.distance /= kKmPerAU;
  return out;
}

bool OrbitBodyObj::GeocentricVector(int mode, Extended jd, const EarthState &earth) {
  error = false;
  Vector3 G, B;
  Extended tau = 0;
  if (mode == 0) {
    B = HelioVector(jd, earth.toDate);
    if (error) return false;
    G = Add(B, Negate(earth.vector));
    geometricAU = Norm(G) / kKmPerAU;
  } else {
    bool first = true;
    for (int k = 0; k < 100; ++k) {
      const Extended bodyJD = jd - tau;
      // The precession over the light time (minutes) is far below the series' accuracy.
      B = HelioVector(bodyJD, earth.toDate);
      if (error) return false;
      const Vector3 E = (mode == 1 && tau != 0) ? EarthHeliocentricVector(bodyJD) : earth.vector;
      G = Add(B, Negate(E));
      const Extended delta = Norm(G) / kKmPerAU;
      if (first) geometricAU = delta;
      const Extended newTau = kLightDaysPerAU * delta;
      const bool done = !first && std::fabs(newTau - tau) <= 1e-5L;
      first = false;
      tau = newTau;
      if (done) break;
    }
  }
  lightTimeDays = tau;
  lastVector = G;
  haveLast = true;
  lastJD = jd;
  earthSunAU = earth.radiusAU;
  helioAU = Norm(B) / kKmPerAU;
  geoAU = Norm(G) / kKmPerAU;
  return true;
}

SkyCoordObj OrbitBodyObj::GeocentricPosition(int mode, Extended jd, const EarthState *earth) {
  EarthState own;
  if (!earth || earth->jd != jd) {
    own = EarthStateAt(jd);
    earth = &own;
  }
  SkyCoordObj g;
  if (!GeocentricVector(mode, jd, *earth)) return g;
  // Both vectors are referred to the ecliptic and equinox of jd.
  g.InitEcliptic(0, 2, jd);
  g.SetVector(lastVector);
  FromVector(g, g);
  g.distance /= kKmPerAU;
  if (mode == 1) g.angle2 = ReduceAngle(g.angle2 + NutationInLongitude(jd));
  lastGeocentric = g;
  return g;
}

Extended OrbitBodyObj::ApparentMagnitude(Extended jd, const EarthState *earth) {
  if (!haveLast || lastJD != jd) {
    EarthState own;
    if (!earth || earth->jd != jd) {
      own = EarthStateAt(jd);
      earth = &own;
    }
    if (!GeocentricVector(2, jd, *earth)) return std::numeric_limits<Extended>::quiet_NaN();
  }
  if (elements.magLaw == kMagLawAsteroid) return AsteroidMagnitude(elements.magH, elements.magG, helioAU, geoAU, earthSunAU);
  if (elements.magLaw == kMagLawComet)
    return elements.magH + 5 * std::log10(geoAU) + elements.magG * std::log10(helioAU);
  return 100;
}

void OrbitBodyObj::LastJ2000RADec(const EarthState &earth, double &raHours, double &decDeg) const {
  const Vector3 v = earth.toJ2000Equator.Apply(lastVector);
  const double x = static_cast<double>(v.x), y = static_cast<double>(v.y), z = static_cast<double>(v.z);
  double ra = std::atan2(y, x) * 12 / 3.14159265358979323846;
  if (ra < 0) ra += 24;
  if (ra >= 24) ra -= 24;
  raHours = ra;
  decDeg = std::atan2(z, std::hypot(x, y)) * 180 / 3.14159265358979323846;
}

void OrbitBodyObj::J2000RADec(const SkyCoordObj &geocentric, double &raHours, double &decDeg) {
  SkyCoordObj ecl = geocentric;
  ecl.nutationFlag = 0;
  ecl.PrecessEcliptic(1, JD_J2000);
  SkyCoordObj eq;
  EclipticToEquatorial(eq, ecl);
  raHours = static_cast<double>(WrapHours(eq.angle1 / HoursToRad));
  decDeg = static_cast<double>(eq.angle2 / DegToRad);
}

} // namespace stelo
