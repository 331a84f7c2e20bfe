// The light of the galaxies that have their own pictures in a camera frame: each picture resampled to the frame's pixels, north up and east to the left, with the whole light of the galaxy's magnitude.
#include "instruments/GalaxyLight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundations/Random.h"
#include "instruments/CCD_Img.h"

namespace stelo {

double GalaxyFilterMag(const FieldGalaxyRec &g, bool infrared, int filter) {
  const double v = g.mag;
  const bool early = g.T <= 0;
  if (infrared) {
    static constexpr double kEarly[3] = {1.8, 2.5, 2.9}, kLate[3] = {1.6, 2.3, 2.6}; // V-J, V-H, V-K
    const int band = filter < 0 ? 0 : filter > 2 ? 2 : filter;
    return v - (early ? kEarly : kLate)[band];
  }
  const double vr = early ? 0.6 : 0.5, vi = early ? 1.2 : 1.0;
  switch (filter) {
  case 1: return v + (g.bMinusV < 30 ? g.bMinusV : (early ? 0.95 : 0.7));
  case 2: return v;
  case 3: return v - vr;
  case 4: return v - vi;
  default: return v - vr - 0.25; // no filter: the red-weighted broad band, as for the stars
  }
}

double AddPictureLight(ImgArrayObj &img, const ExtObjBmp &picture, double cx, double cy, double scaleX, double scaleY,
                       double totalElectrons, UniformRandom *rng) {
  const GreyPicture &p = picture.original;
  if (p.width <= 0 || p.height <= 0 || img.width <= 0 || img.height <= 0 || !(totalElectrons > 0) || !(scaleX > 0) ||
      !(scaleY > 0))
    return 0;
  const double sp = picture.ScaleArcsec();
  const double range = picture.Range();
  double lut[256];
  for (int g = 0; g < 256; ++g) lut[g] = PictureLight(static_cast<uint8_t>(g), range);
  std::vector<double> light(p.grey.size());
  double sum = 0;
  for (size_t k = 0; k < light.size(); ++k) sum += light[k] = lut[p.grey[k]];
  if (!(sum > 0)) return 0;
  auto at = [&](long col, long row) {
    return col < 0 || row < 0 || col >= p.width || row >= p.height ? 0.0
                                                                      : light[static_cast<size_t>(row) * p.width + col];
  };
  auto bilinear = [&](double col, double row) {
    const double c0 = std::floor(col), r0 = std::floor(row);
    const double fc = col - c0, fr = row - r0;
    const long c = static_cast<long>(c0), r = static_cast<long>(r0);
    return (1 - fr) * ((1 - fc) * at(c, r) + fc * at(c + 1, r)) + fr * ((1 - fc) * at(c, r + 1) + fc * at(c + 1, r + 1));
  };
  const int cc = picture.entry.ints[2], cr = picture.entry.ints[3];
  // Frame pixels that the picture reaches (one picture pixel of margin for the bilinear samples).
  const double kx = sp / scaleX, ky = sp / scaleY;
  const int i0 = std::max(0, static_cast<int>(std::floor(cx + (-1.5 - cc) * kx)));
  const int i1 = std::min(img.width - 1, static_cast<int>(std::ceil(cx + (p.width + 0.5 - cc) * kx)));
  const int j0 = std::max(0, static_cast<int>(std::floor(cy + (-1.5 - cr) * ky)));
  const int j1 = std::min(img.height - 1, static_cast<int>(std::ceil(cy + (p.height + 0.5 - cr) * ky)));
  if (i0 > i1 || j0 > j1) return 0;
  const int nx = std::max(1, static_cast<int>(std::ceil(scaleX / sp))), ny = std::max(1, static_cast<int>(std::ceil(scaleY / sp)));
  // A picture pixel's light spread over frame pixels: the area ratio, then the share of the whole galaxy.
  const double perSample = totalElectrons / sum * (scaleX * scaleY) / (sp * sp) / (nx * ny);
  double added = 0;
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      double s = 0;
      for (int b = 0; b < ny; ++b) {
        const double row = cr + (j - 0.5 + (b + 0.5) / ny - cy) / ky;
        for (int a = 0; a < nx; ++a) s += bilinear(cc + (i - 0.5 + (a + 0.5) / nx - cx) / kx, row);
      }
      const double e = s * perSample;
      if (e <= 0) continue;
      added += e;
      img.at(i, j) += static_cast<float>(rng ? NoiseDeviate(e, *rng) : e);
    }
  }
  return added;
}

} // namespace stelo
