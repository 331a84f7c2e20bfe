// The cameras' images: the frame's star list from the catalogue service, the synthesised exposure (noise, seeing disks with diffraction spikes, trailed moving objects, galaxy light, saturation, A/D range) and the grey stretch of the display.
#include "instruments/CCD_Img.h"

#include <algorithm>
#include <cmath>

#include "foundations/Random.h"
#include "session/Options.h"

namespace stelo {

namespace {
// Arc seconds per radian.
constexpr double kArcsecPerRad = 206264.8;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// Light per pixel below which a star's profile is not drawn (electrons).
constexpr double kNegligible = 1e-3;

// The standard normal distribution function.
double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
} // namespace

// A uniform deviate of width sqrt(12x) has variance x. So the result has the mean and variance of
// photon noise on x electrons, for example 3 gives a value between 0 and 6. Zero or negative light
// gives 0.
double NoiseDeviate(double x, UniformRandom &rng) {
  if (x <= 0) return 0;
  return x + std::sqrt(12.0 * x) * (rng.Next() - 0.5);
}

// ---------------------------------------------------------------------------------------------
// Histogram

void HistogramObj::Reset(int binCount, Extended width) {
  bins = binCount;
  binWidth = width;
  counts.assign(static_cast<size_t>(bins), 0);
  // The reciprocal of the bin width is kept for binning. A non-positive width falls back to 1.
  invWidth_ = width > 0 ? static_cast<double>(1.0L / width) : 1.0;
  n = 0;
  sum = sumSq = 0;
}


// The population deviation comes from the running sums. A tiny negative variance from rounding is
// clamped to 0, and fewer than two samples give 0.
double HistogramObj::StdDev() const {
  if (n < 2) return 0;
  const double m = Mean();
  return std::sqrt(std::max(0.0, sumSq / static_cast<double>(n) - m * m));
}

// ---------------------------------------------------------------------------------------------
// Star renderer

void CCDStarImgObj::Setup(const CameraRec &camera, const ScopeRec &scope) {
  ScopeFctr = scope.ScopeFctr;
  const double focal = scope.FocalLen > 0 ? scope.FocalLen : 1.0;
  // The plate scale in arc seconds per pixel: the pixel size divided by 1000 and by the focal
  // length, times 206264.8. For example, 9 and 1000 give about 1.86. A non-positive focal length
  // counts as 1.
  ScaleX = camera.PixWidth * kArcsecPerRad / 1000.0 / focal;
  ScaleY = camera.PixHeight * kArcsecPerRad / 1000.0 / focal;
  // Seeing is turned into a Gaussian sigma in pixels, for example 2 arc seconds at 1.86 gives
  // about 1.08. The test below also replaces NaN with the 0.05 floor.
  SigmaX = ScaleX > 0 ? scope.Seeing / ScaleX : 1;
  SigmaY = ScaleY > 0 ? scope.Seeing / ScaleY : 1;
  if (!(SigmaX > 0.05)) SigmaX = 0.05;
  if (!(SigmaY > 0.05)) SigmaY = 0.05;
  BaseMag = camera.BaseMag;
  BaseCount = camera.BaseCount;
  BaseExp = camera.BaseExp > 0 ? camera.BaseExp : 1;
}

// The peak electrons per BaseExp follow the magnitude scale. A star at BaseMag + ScopeFctr peaks
// at BaseCount, and each magnitude brighter multiplies the peak by about 2.512.
double CCDStarImgObj::Peak(double mag) const { return BaseCount * std::pow(10.0, 0.4 * (BaseMag + ScopeFctr - mag)); }

// k is the smallest whole number of sigmas, from 3 up to 40, at which the profile falls to one
// electron or less. For example, g = 1000 gives 11.1 at k = 3 and 0.34 at k = 4, so k = 4.
int CCDStarImgObj::BoxK(double g) {
  int k = 3;
  while (k < 40 && g * std::exp(-0.5 * k * k) > 1.0) ++k;
  return k;
}

double CCDStarImgObj::TotalElectrons(double mag, double exposure) const {
  // The volume of a 2-D Gaussian is 2π σx σy times its peak. That total is scaled from BaseExp to
  // the exposure.
  return 2.0 * kPi * SigmaX * SigmaY * Peak(mag) * exposure / BaseExp;
}

// This uses BoxX and BoxY, so DrawStar or DrawTrail must have set them for this star first.
void CCDStarImgObj::DrawSpikes(ImgArrayObj &img, double cx, double cy, double peak, UniformRandom &rng) {
  // The spikes' light is a hundredth of the core's; below a hundredth of an electron it is left out.
  const double level = 0.01 * peak;
  if (level < 0.01 || BoxX <= 0 || BoxY <= 0) return;
  static constexpr double w[4] = {1.0, 1.4, 2.0, 4.0};
  const int ex = 4 * BoxX, ey = 4 * BoxY;
  const int icx = static_cast<int>(std::lround(cx)), icy = static_cast<int>(std::lround(cy));
  auto add = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= img.width || j >= img.height) return;
    // The weights widen the fall-off with the distance from the spike's axis. The light is e^(-2m)
    // of the level, so a pixel on the vertical axis at BoxY gets about 0.135 of it. Near the
    // centre the horizontal formula wins, and the centre pixel itself (m = 0) gets nothing.
    const int kx = std::abs(i - icx), ky = std::abs(j - icy);
    double m = 0;
    if (kx < 4) m = static_cast<double>(ky) / BoxY * w[kx];
    if (ky < 4) m = static_cast<double>(kx) / BoxX * w[ky];
    if (m > 0) {
      const double e = std::exp(-m);
      img.at(i, j) += static_cast<float>(NoiseDeviate(e * e * level, rng));
    }
  };
  // The vertical spike (columns within 3 of the centre), then the horizontal one without the crossing.
  for (int j = icy - ey; j <= icy + ey; ++j)
    for (int i = icx - 3; i <= icx + 3; ++i) add(i, j);
  // Columns within 3 of the centre were covered by the vertical loop, so they are skipped here and
  // no pixel is added twice.
  for (int j = icy - 3; j <= icy + 3; ++j)
    for (int i = icx - ex; i <= icx + ex; ++i)
      if (std::abs(i - icx) >= 4) add(i, j);
}

void CCDStarImgObj::DrawStar(ImgArrayObj &img, double cx, double cy, double mag, double exposure, UniformRandom &rng) {
  const double f = exposure / BaseExp;
  const double g = Peak(mag);
  const int k = BoxK(g);
  // The box half sizes and the centre are stored in members because DrawSpikes reads them
  // afterwards.
  BoxX = static_cast<int>(std::lround(k * SigmaX));
  BoxY = static_cast<int>(std::lround(k * SigmaY));
  CentreX = static_cast<int>(std::lround(cx));
  CentreY = static_cast<int>(std::lround(cy));
  const double peak = g * f;
  const double ax = 1.0 / SigmaX, ay = 1.0 / SigmaY;
  const int i0 = std::max(0, CentreX - BoxX), i1 = std::min(img.width - 1, CentreX + BoxX);
  const int j0 = std::max(0, CentreY - BoxY), j1 = std::min(img.height - 1, CentreY + BoxY);
  // A star whose box lies entirely off the frame draws nothing, not even spikes.
  if (i0 > i1 || j0 > j1) return;
  // The Gaussian is separable: one exponential per column and per row of the box.
  thread_local std::vector<double> ex;
  // The buffer is reused between calls on the same thread, so each star does not allocate.
  ex.resize(static_cast<size_t>(i1 - i0 + 1));
  for (int i = i0; i <= i1; ++i) {
    const double u = (i - cx) * ax;
    ex[static_cast<size_t>(i - i0)] = std::exp(-0.5 * u * u);
  }
  for (int j = j0; j <= j1; ++j) {
    const double v = (j - cy) * ay;
    const double rowPeak = peak * std::exp(-0.5 * v * v);
    // Light below a thousandth of an electron per pixel is left out (far below any noise of the image).
    if (rowPeak < kNegligible) continue;
    // The row is indexed from its first pixel, so column i is row[i].
    float *row = &img.at(0, j);
    thread_local std::vector<double> u;
    u.resize(ex.size());
    // One coarse uniform value is drawn per box column on every row drawn, including pixels then
    // skipped as negligible.
    rng.FillCoarse(u.data(), u.size());
    for (int i = i0; i <= i1; ++i) {
      const size_t k = static_cast<size_t>(i - i0);
      const double value = rowPeak * ex[k];
      if (value >= kNegligible) row[i] += static_cast<float>(NoiseDeviateU(value, u[k]));
    }
  }
  DrawSpikes(img, cx, cy, peak, rng);
}

void CCDStarImgObj::DrawTrail(ImgArrayObj &img, double x1, double y1, double x2, double y2, double mag,
                              double exposure, UniformRandom &rng) {
  // Offsets are divided by sigma, so the seeing disk becomes a unit circle and L is the trail
  // length in sigmas. A zero-length trail is drawn as a star.
  const double ax = 1.0 / SigmaX, ay = 1.0 / SigmaY;
  const double dxs = (x2 - x1) * ax, dys = (y2 - y1) * ay;
  const double L = std::hypot(dxs, dys);
  if (L < 1e-6) {
    DrawStar(img, x1, y1, mag, exposure, rng);
    return;
  }
  const double f = exposure / BaseExp;
  const double g = Peak(mag);
  const int k = BoxK(g);
  const double mx = 0.5 * (x1 + x2), my = 0.5 * (y1 + y2);
  BoxX = static_cast<int>(std::lround(k * SigmaX));
  BoxY = static_cast<int>(std::lround(k * SigmaY));
  CentreX = static_cast<int>(std::lround(mx));
  CentreY = static_cast<int>(std::lround(my));
  // The box spans half the trail's extent plus k sigmas on each side of its middle.
  const int hx = static_cast<int>(std::lround(std::abs(x2 - x1) / 2 + k * SigmaX));
  const int hy = static_cast<int>(std::lround(std::abs(y2 - y1) / 2 + k * SigmaY));
  const double ux = dxs / L, uy = dys / L;
  // The light of the whole exposure spread evenly along the path: the seeing disk convolved with the segment.
  const double scale = g * f * std::sqrt(2.0 * kPi) / L;
  const int i0 = std::max(0, CentreX - hx), i1 = std::min(img.width - 1, CentreX + hx);
  const int j0 = std::max(0, CentreY - hy), j1 = std::min(img.height - 1, CentreY + hy);
  for (int j = j0; j <= j1; ++j) {
    const double v = (j - y1) * ay;
    for (int i = i0; i <= i1; ++i) {
      const double u = (i - x1) * ax;
      const double along = u * ux + v * uy;
      const double perp2 = std::max(0.0, u * u + v * v - along * along);
      const double value = scale * std::exp(-0.5 * perp2) * (Phi(along) - Phi(along - L));
      // Unlike DrawStar, every pixel of the box gets a noise deviate, and there is no
      // negligible-light cut-off.
      img.at(i, j) += static_cast<float>(NoiseDeviate(value, rng));
    }
  }
  // A short trail still looks like a star: spikes around its middle.
  if (L < 1.4414) {
    const double peakMid = scale * (Phi(0.5 * L) - Phi(-0.5 * L));
    DrawSpikes(img, mx, my, peakMid, rng);
  }
}

// ---------------------------------------------------------------------------------------------
// Field

CCDFieldObj::CCDFieldObj(Prompter &prompter, bool infrared) : Catalog(prompter), Infrared(infrared) {}

void CCDFieldObj::Setup(double raHours, double decDeg, int exposureSec, const CameraRec &camera, const ScopeRec &scope) {
  // The centre is in radians. The half sizes are tangent-plane half extents of the frame: pixel
  // count times pixel size over 1000 and over twice the focal length.
  RA0 = raHours * 15.0 * kDegToRad;
  Dec0 = decDeg * kDegToRad;
  SinDec0 = std::sin(Dec0);
  CosDec0 = std::cos(Dec0);
  ExposureDays = exposureSec / 86400.0;
  // When enabled, the position noise is a tenth of the seeing, in radians.
  PosNoise = camera.PosNoise ? scope.Seeing * 0.1 / kArcsecPerRad : 0.0;
  const double focal = scope.FocalLen > 0 ? scope.FocalLen : 1.0;
  Width = camera.Width;
  Height = camera.Height;
  HalfWidth = camera.Width * camera.PixWidth * 0.001 / (2.0 * focal);
  HalfHeight = camera.Height * camera.PixHeight * 0.001 / (2.0 * focal);
  X0 = -HalfWidth;
  // DX is positive and DY negative, so pixel rows grow downward while eta grows north. For
  // example, Width 512 gives DX = HalfWidth / 256.
  DX = Width > 0 ? 2.0 * HalfWidth / Width : 1;
  Y0 = HalfHeight;
  DY = Height > 0 ? -2.0 * HalfHeight / Height : -1;
}

// This is a gnomonic projection about the centre. D is the cosine of the angular distance, so
// points 90° or more away are rejected. Each coordinate can be shifted by up to half the position
// noise when a generator is given.
bool CCDFieldObj::Project(double raHours, double decDeg, double &x, double &y, UniformRandom *rng) {
  double a = raHours * 15.0 * kDegToRad, d = decDeg * kDegToRad;
  if (rng && PosNoise > 0) {
    a += (rng->Next() - 0.5) * PosNoise;
    d += (rng->Next() - 0.5) * PosNoise;
  }
  const double cd = std::cos(d), sd = std::sin(d), c = std::cos(a - RA0);
  const double D = cd * CosDec0 * c + sd * SinDec0;
  if (D <= 0) return false;
  const double xi = -cd * std::sin(a - RA0) / D;
  const double eta = (sd * CosDec0 - cd * SinDec0 * c) / D;
  if (std::abs(xi) > HalfWidth || std::abs(eta) > HalfHeight) return false;
  // xi = −HalfWidth maps to x = 0 and xi = HalfWidth to x = Width. eta = HalfHeight maps to y = 0,
  // the top row.
  x = (xi - X0) / DX;
  y = (eta - Y0) / DY;
  return true;
}

// This is the same projection without position noise or the frame test, so it gives pixel
// positions outside the frame too.
bool CCDFieldObj::ProjectAnywhere(double raHours, double decDeg, double &x, double &y) const {
  const double a = raHours * 15.0 * kDegToRad, d = decDeg * kDegToRad;
  const double cd = std::cos(d), sd = std::sin(d), c = std::cos(a - RA0);
  const double D = cd * CosDec0 * c + sd * SinDec0;
  if (D <= 0) return false;
  x = (-cd * std::sin(a - RA0) / D - X0) / DX;
  y = ((sd * CosDec0 - cd * SinDec0 * c) / D - Y0) / DY;
  return true;
}

void CCDFieldObj::CatalogFor(bool infrared, int filter, uint8_t &catalog, int &band) {
  if (infrared) {
    catalog = kCatNOMAD;
    // The infrared filter index is clamped to 0..2 before it selects the band.
    band = 3 + std::clamp(filter, 0, 2); // J, H, K
    return;
  }
  switch (filter) {
  case 1: catalog = kCatNOMAD, band = 0; break; // B
  case 2: catalog = kCatNOMAD, band = 1; break; // V
  case 4: catalog = kCatUSNOB1, band = 2; break; // I
  default: catalog = kCatNOMAD, band = 2; break; // NONE and R
  }
}

void CCDFieldObj::StartRequest(double raHours, double decDeg, double frameWArcmin, double frameHArcmin, int filter,
                               double serial, Extended startJD) {
  Stars.clear();
  StartJD = startJD;
  CatRequestValues &v = Catalog.Values;
  v.raHours = raHours;
  v.decDeg = decDeg;
  // The request covers the larger frame side. The faint limit is raised to at least 21.5 and never
  // lowered.
  v.halfSizeArcmin = std::max(frameWArcmin, frameHArcmin) / 2.0;
  v.faintLimit = std::max(v.faintLimit, 21.5f);
  CatalogFor(Infrared, filter, v.catalog, v.band);
  Catalog.StartRequest(serial);
}

bool CCDFieldObj::BuildStarList(UniformRandom &rng) {
  FieldSpec spec;
  // The search radius is 1.5 times the half size, in degrees. RA is widened by 1/cos of the
  // declination edge farthest from the equator, capped at 89.9°. For example, half 10 arc minutes
  // at dec 60 gives r = 0.25° and dRA ≈ 0.0336 h. A range reaching a pole takes all 24 hours.
  const double r = Catalog.Values.halfSizeArcmin * 1.5 / 60.0;
  const double dec = Catalog.Values.decDeg;
  spec.minDec = std::max(-90.0, dec - r);
  spec.maxDec = std::min(90.0, dec + r);
  const double c = std::cos(std::min(89.9, std::max(std::abs(spec.minDec), std::abs(spec.maxDec))) * kDegToRad);
  const double dRA = (spec.maxDec >= 90 || spec.minDec <= -90) ? 12.0 : std::min(12.0, r / c / 15.0);
  if (dRA >= 12.0) {
    spec.minRA = 0;
    spec.maxRA = 24;
  } else {
    // The range wraps at 24 h, so minRA may exceed maxRA. For example, RA 0.01 gives minRA ≈
    // 23.98.
    spec.minRA = std::fmod(Catalog.Values.raHours - dRA + 24.0, 24.0);
    spec.maxRA = std::fmod(Catalog.Values.raHours + dRA + 24.0, 24.0);
  }
  spec.limitMag = Catalog.Values.faintLimit;
  spec.centreRA = Catalog.Values.raHours;
  spec.centreDec = dec;
  // If the selection fails, the star list is left as it was.
  if (!Catalog.SelectInField(spec)) return false;
  for (const auto &e : Catalog.InFieldList) {
    double x, y;
    // Only stars landing inside the frame are kept, each with its own position noise. Names are
    // cut to 24 characters.
    if (!Project(e.ra, e.dec, x, y, &rng)) continue;
    CameraStarRec s;
    s.name = e.id.substr(0, 24);
    s.ra = e.ra;
    s.dec = e.dec;
    s.vMag = e.mag;
    s.kind = kKindStar;
    s.x = x;
    s.y = y;
    Stars.push_back(std::move(s));
  }
  return true;
}

double CCDFieldObj::MovingObjectCorrection(bool infrared, int filter) {
  static constexpr double ccd[5] = {-0.54, 0.65, 0.0, -0.54, -0.88};
  static constexpr double ir[3] = {-1.13, -1.42, -1.49};
  // The index is clamped to the camera's filter count. The offset is added to every moving
  // object's magnitude.
  return infrared ? ir[std::clamp(filter, 0, 2)] : ccd[std::clamp(filter, 0, 4)];
}

void CCDFieldObj::AddVariableStars(const std::vector<FieldStarRec> &variables, UniformRandom &rng) {
  for (const FieldStarRec &v : variables) {
    CameraStarRec star;
    static_cast<FieldStarRec &>(star) = v;
    // A variable outside the frame is skipped. One that matches a catalogue star only replaces
    // that star's magnitude, and the star keeps its own position. Without a match the variable is
    // appended.
    if (!Project(v.ra, v.dec, star.x, star.y, &rng)) continue;
    // The nearest catalogue star within 0.01 degrees (looked at only within 0.003 degrees in declination and
    // 0.0003 hours in right ascension).
    CameraStarRec *nearest = nullptr;
    double best = 0.01;
    const double cosDec = std::cos(v.dec * kDegToRad);
    for (CameraStarRec &s : Stars) {
      if (s.kind != kKindStar) continue;
      const double dDec = s.dec - v.dec, dRA = s.ra - v.ra;
      if (std::abs(dDec) >= 0.003 || std::abs(dRA) >= 0.0003) continue;
      const double d = std::hypot(cosDec * dRA * 15, dDec);
      if (d < best) best = d, nearest = &s;
    }
    if (nearest) nearest->vMag = v.vMag;
    else Stars.push_back(std::move(star));
  }
}

void CCDFieldObj::AddMovingObjects(const std::vector<FieldStarRec> &pairs, int filter, UniformRandom &rng) {
  // Earlier asteroid records are removed first, so repeated calls do not pile up trails. A
  // trailing unpaired record is ignored.
  std::erase_if(Stars, [](const CameraStarRec &s) { return s.kind == kKindAsteroid; });
  const double corr = MovingObjectCorrection(Infrared, filter);
  for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
    CameraStarRec a, b;
    static_cast<FieldStarRec &>(a) = pairs[k];
    static_cast<FieldStarRec &>(b) = pairs[k + 1];
    // A trail is drawn when either end lies in the frame; the other end may lie outside it.
    const bool inA = Project(a.ra, a.dec, a.x, a.y, &rng);
    const bool inB = Project(b.ra, b.dec, b.x, b.y, &rng);
    if (!inA && !inB) continue;
    if (!inA || !inB) {
      // Project without the frame test: the pixel position of the end outside.
      const double hw = HalfWidth, hh = HalfHeight;
      // The half sizes are set to one radian for a moment, so the frame test passes. X0, DX, Y0
      // and DY are fixed in Setup, so the pixel scale stays the same. The saved values are
      // restored immediately.
      HalfWidth = HalfHeight = 1.0;
      if (!inA) Project(a.ra, a.dec, a.x, a.y, nullptr);
      if (!inB) Project(b.ra, b.dec, b.x, b.y, nullptr);
      HalfWidth = hw;
      HalfHeight = hh;
    }
    a.kind = b.kind = kKindAsteroid;
    // The filter offset is applied after projection, to both ends of the pair.
    a.vMag = static_cast<float>(a.vMag + corr);
    b.vMag = static_cast<float>(b.vMag + corr);
    Stars.push_back(std::move(a));
    Stars.push_back(std::move(b));
  }
}

void CCDFieldObj::FillWCS(FITSHeaderValues &v) const {
  // Standard coordinates point east (xi here points west), FITS rows count from the first row written, which
  // is the top row of the display: pixel (i, j) of the image is FITS pixel (i + 1, j + 1).
  v.crval1 = RA0 / kDegToRad;
  if (v.crval1 < 0) v.crval1 += 360.0;
  v.crval2 = Dec0 / kDegToRad;
  // xi = 0 falls at pixel −X0/DX = Width/2. Adding 1 gives the one-based FITS pixel, for example
  // 257 for a width of 512.
  v.crpix1 = -X0 / DX + 1.0;
  v.crpix2 = -Y0 / DY + 1.0;
  v.cd = {-DX / kDegToRad, 0.0, 0.0, DY / kDegToRad};
}

// ---------------------------------------------------------------------------------------------
// Synthesis

namespace {
// Dark-sky surface brightness, magnitudes per square arc second: CCD NONE (red-weighted broad band), B, V, R, I;
// infrared J, H, K.
constexpr double kSkyCCD[5] = {21.0, 22.7, 21.8, 21.2, 20.0};
constexpr double kSkyIR[3] = {16.0, 14.0, 13.0};
} // namespace

double CameraSkyMag(bool infrared, int filter) {
  // The filter index is clamped to the table of the chosen camera.
  return infrared ? kSkyIR[std::clamp(filter, 0, 2)] : kSkyCCD[std::clamp(filter, 0, 4)];
}

void SynthesizeImage(ImgArrayObj &img, const std::vector<CameraStarRec> &stars, const SynthesisInput &in,
                     HistogramObj &hist, UniformRandom &rng) {
  const CameraRec &cam = *in.camera;
  const double gain = in.gain > 0 ? in.gain : 1;
  // The histogram sees only the background, in ADU, before any star or galaxy light is added. The
  // display stretch therefore follows the sky.
  hist.Reset(256, 256);
  CCDStarImgObj render;
  render.Setup(cam, *in.scope);
  const double exposure = in.exposure;

  // Background: bias, sky and dark current with their photon noise, and the read noise.
  // The sky's light per square arc second is the whole light of a star of the sky's surface brightness.
  const double skyPerPixel = render.TotalElectrons(in.skyMag, exposure) * render.ScaleX * render.ScaleY;
  const double dark = cam.LN2Cooled ? 0.0 : exposure * cam.DrkNoise;
  const double mean = cam.Bias + skyPerPixel + dark;
  // A uniform deviate of this width has the variance of sky and dark photon noise plus read noise
  // squared. The bias adds no noise.
  const double amplitude = std::sqrt(12.0 * (skyPerPixel + dark + static_cast<double>(cam.RdNoise) * cam.RdNoise));
  const size_t n = img.pixels.size();
  constexpr size_t kChunk = 4096;
  // Uniform values are drawn in 4096-value chunks into a stack buffer, which overwrites every
  // pixel.
  double u[kChunk];
  const double invGain = 1.0 / gain;
  for (size_t p0 = 0; p0 < n; p0 += kChunk) {
    const size_t m = std::min(kChunk, n - p0);
    rng.FillCoarse(u, m);
    for (size_t k = 0; k < m; ++k) {
      const double v = mean + amplitude * (u[k] - 0.5);
      img.pixels[p0 + k] = static_cast<float>(v);
      hist.Add(std::floor(v * invGain + 0.5));
    }
  }

  // Galaxy light from the telescope view's picture.
  if (!in.infrared && in.galaxyPicture && !in.galaxyPicture->isNull() && img.width > 0 && img.height > 0) {
    const QImage &pic = *in.galaxyPicture;
    // level is the electrons per exposure of a magnitude-22 source peak.
    const double level = exposure / render.BaseExp * render.BaseCount *
                         std::pow(10.0, 0.4 * (render.BaseMag + render.ScopeFctr - 22.0));
    // Each camera pixel's centre is mapped into the telescope picture's frame of width picW and
    // height picH, centred on (picX, picY). Pixels outside the picture get nothing.
    const double left = in.picX - in.picW / 2, top = in.picY - in.picH / 2;
    for (int j = 0; j < img.height; ++j) {
      const int py = static_cast<int>(std::floor(top + (j + 0.5) * in.picH / img.height));
      if (py < 0 || py >= pic.height()) continue;
      for (int i = 0; i < img.width; ++i) {
        const int px = static_cast<int>(std::floor(left + (i + 0.5) * in.picW / img.width));
        if (px < 0 || px >= pic.width()) continue;
        // Only the red channel is used. A value of 38 or more adds light, for example red 100
        // gives G = 250.
        const double G = 4.0 * qRed(pic.pixel(px, py)) - 150.0;
        if (G > 0) img.at(i, j) += static_cast<float>(NoiseDeviate(level * G, rng));
      }
    }
  }

  for (const FramePicture &g : in.pictures)
    if (g.picture)
      AddPictureLight(img, *g.picture, g.x, g.y, render.ScaleX, render.ScaleY, render.TotalElectrons(g.mag, exposure), &rng);

  // Stars and moving objects.
  for (size_t k = 0; k < stars.size(); ++k) {
    const CameraStarRec &s = stars[k];
    double m = s.vMag;
    // Unfiltered CCD magnitudes are made 0.25 brighter.
    if (!in.infrared && in.filter == 0) m -= 0.25;
    // An asteroid record uses the next record as its end and skips it. A final unpaired asteroid
    // is drawn as a star.
    if (s.kind == kKindAsteroid && k + 1 < stars.size()) {
      const CameraStarRec &e = stars[k + 1];
      render.DrawTrail(img, s.x, s.y, e.x, e.y, m, exposure, rng);
      ++k;
      continue;
    }
    render.DrawStar(img, s.x, s.y, m, exposure, rng);
  }

  // Full well, gain and the A/D converter's range.
  const double well = cam.WellDepth > 0 ? cam.WellDepth : 1e30;
  // The A/D maximum is 2^bits − 1 with bits clamped to 1..62, for example 16 bits gives 65535.
  // Pixels are clipped at the well depth, divided by the gain and clamped, and stay unrounded.
  const double adMax = std::ldexp(1.0, std::clamp(static_cast<int>(cam.ADBits), 1, 62)) - 1.0;
  for (float &p : img.pixels) {
    double v = std::min(static_cast<double>(p), well) / gain;
    p = static_cast<float>(std::clamp(v, 0.0, adMax));
  }
}

StretchBounds StretchFrom(const HistogramObj &hist, bool infrared) {
  StretchBounds b;
  const double sd = hist.StdDev();
  // For example, mean 1000 and sigma 10 give lo 1008 and hi 1128 (1248 for infrared). A zero sigma
  // still leaves a one-unit range.
  b.lo = std::round(hist.Mean() + 0.75 * sd);
  b.hi = std::round(b.lo + (infrared ? 24.0 : 12.0) * sd);
  if (b.hi <= b.lo) b.hi = b.lo + 1;
  return b;
}

uint8_t PaletteIndex(double v, const StretchBounds &b) {
  if (v < b.lo) return 64;
  if (v - b.lo > b.hi - b.lo) return 127;
  // Values map onto indices 64..127, and anything outside the stretch range is clamped. For
  // example, 1068 in 1008..1128 gives 64 + lround(31.5) = 96.
  return static_cast<uint8_t>(64 + std::lround((v - b.lo) / (b.hi - b.lo) * 63.0));
}

std::array<uint8_t, 256> DisplayPalette() {
  std::array<uint8_t, 256> p{};
  for (int i = 0; i < 256; ++i)
    p[i] = i < 64 ? 0 : i > 127 ? 255 : static_cast<uint8_t>(std::lround(255.0 * std::sqrt((i - 64) / 63.0)));
  return p;
}

std::vector<uint8_t> DisplayIndices(const ImgArrayObj &img, const StretchBounds &b) {
  std::vector<uint8_t> out(img.pixels.size());
  for (size_t p = 0; p < out.size(); ++p) out[p] = PaletteIndex(img.pixels[p], b);
  return out;
}

} // namespace stelo
