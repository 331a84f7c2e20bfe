// The cameras' images: the frame's star list from the catalogue service, the synthesised exposure (noise, seeing disks with diffraction spikes, trailed moving objects, galaxy light, saturation, A/D range) and the grey stretch of the display.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "foundations/Extended.h"
#include "instruments/GalaxyLight.h"
#include "instruments/ImageFiles.h"
#include "sky/B1Cat.h"
#include "sky/Star_Cat.h"

namespace stelo {

class UniformRandom;
struct CameraRec;
struct ScopeRec;

// One object of a camera frame: a field record with its pixel position. Moving objects come as two
// consecutive kind-2 records, the position at the start and at the end of the exposure.
struct CameraStarRec : FieldStarRec {
  double x = 0, y = 0;
};

// A value with mean x and variance x from one uniform number: x + sqrt(12 x) (U - 0.5). The cameras' own
// noise: photon counts of the sky, the dark current and the stars.
double NoiseDeviate(double x, UniformRandom &rng);
// The same with the uniform number u given.
inline double NoiseDeviateU(double x, double u) { return x > 0 ? x + std::sqrt(12.0 * x) * (u - 0.5) : 0.0; }

// Histogram of the background values (A/D units), with their mean and standard deviation.
struct HistogramObj {
  int bins = 256;
  Extended binWidth = 256;
  std::vector<int64_t> counts;
  int64_t n = 0;
  double sum = 0, sumSq = 0;
  void Reset(int binCount, Extended width);
  void Add(double value) {
    if (counts.empty()) Reset(256, 256);
    const double b = value * invWidth_;
    const int k = b <= 0 ? 0 : b >= bins - 1 ? bins - 1 : static_cast<int>(b);
    ++counts[static_cast<size_t>(k)];
    ++n;
    sum += value;
    sumSq += value * value;
  }
  double Mean() const { return n > 0 ? sum / static_cast<double>(n) : 0; }
  double StdDev() const;

private:
  double invWidth_ = 1.0 / 256;
};

// The star renderer of one telescope and camera.
class CCDStarImgObj {
public:
  // Pixel scale (arc seconds per pixel) and seeing sigma (pixels) from the camera and the telescope.
  void Setup(const CameraRec &camera, const ScopeRec &scope);

  double ScopeFctr = 0;
  double ScaleX = 0, ScaleY = 0; // arc seconds per pixel
  double SigmaX = 1, SigmaY = 1; // pixels
  double BaseMag = 0, BaseCount = 0, BaseExp = 1;
  // The star being drawn: rounded centre and box half-extents.
  int CentreX = 0, CentreY = 0, BoxX = 0, BoxY = 0;

  // Peak electrons of a star of magnitude m in BaseExp seconds: BaseCount x 10^(0.4 (BaseMag + ScopeFctr - m)).
  double Peak(double mag) const;
  // The smallest k >= 3 with g exp(-k^2/2) <= 1.
  static int BoxK(double g);
  // Total electrons of a star of magnitude m in an exposure (the Gaussian's volume).
  double TotalElectrons(double mag, double exposure) const;
  void DrawStar(ImgArrayObj &img, double cx, double cy, double mag, double exposure, UniformRandom &rng);
  // A moving object's image from (x1, y1) to (x2, y2) during the exposure: the seeing disk swept along the
  // segment, with the object's whole light spread along it.
  void DrawTrail(ImgArrayObj &img, double x1, double y1, double x2, double y2, double mag, double exposure,
                 UniformRandom &rng);

private:
  void DrawSpikes(ImgArrayObj &img, double cx, double cy, double peak, UniformRandom &rng);
};

// The catalogue field of one exposure and its projection onto the detector (north up, east to the left).
class CCDFieldObj {
public:
  CCDFieldObj(Prompter &prompter, bool infrared);
  virtual ~CCDFieldObj() = default;

  std::vector<CameraStarRec> Stars;
  B1CatObj Catalog;
  Extended StartJD = 0;
  double RA0 = 0, Dec0 = 0, SinDec0 = 0, CosDec0 = 1; // radians
  double ExposureDays = 0;
  double PosNoise = 0; // radians
  double HalfWidth = 0, HalfHeight = 0; // radians
  double X0 = 0, DX = 1, Y0 = 0, DY = -1;
  int Width = 0, Height = 0;
  const bool Infrared;

  // Centre (hours, degrees), exposure and geometry of the camera on the telescope.
  void Setup(double raHours, double decDeg, int exposureSec, const CameraRec &camera, const ScopeRec &scope);
  // Projects a position (hours, degrees) with the position noise; true when it falls in the frame.
  bool Project(double raHours, double decDeg, double &x, double &y, UniformRandom *rng);
  // The pixel position of a sky position in or outside the frame (no noise); false behind the tangent plane.
  bool ProjectAnywhere(double raHours, double decDeg, double &x, double &y) const;
  // The catalogue and band for a filter (CCD 0 NONE, 1 B, 2 V, 3 R, 4 I; infrared 0 J, 1 H, 2 K).
  static void CatalogFor(bool infrared, int filter, uint8_t &catalog, int &band);
  // Sets the request values and starts the request (serial: the observatory clock's day serial).
  virtual void StartRequest(double raHours, double decDeg, double frameWArcmin, double frameHArcmin, int filter,
                            double serial, Extended startJD);
  // After the request: the entries inside the frame become the star list. False when the catalogue gave none.
  bool BuildStarList(UniformRandom &rng);
  // Variable stars (with their magnitudes in the frame's filter): the catalogue star at a variable's place takes
  // its magnitude; a variable with none there is added.
  void AddVariableStars(const std::vector<FieldStarRec> &variables, UniformRandom &rng);
  // Moving objects: pairs of kind-2 records (start, end); replaces any the list holds.
  void AddMovingObjects(const std::vector<FieldStarRec> &pairs, int filter, UniformRandom &rng);
  // Magnitude corrections of moving objects by filter.
  static double MovingObjectCorrection(bool infrared, int filter);
  // The WCS of the frame: CRVAL (degrees), CRPIX (FITS pixels) and the CD matrix.
  void FillWCS(FITSHeaderValues &values) const;
};

class IRFieldObj : public CCDFieldObj {
public:
  explicit IRFieldObj(Prompter &prompter) : CCDFieldObj(prompter, true) {}
};

// What the image synthesis needs besides the star list.
struct SynthesisInput {
  const CameraRec *camera = nullptr; // geometry, noise, A/D
  const ScopeRec *scope = nullptr;
  int exposure = 0;  // seconds
  int gain = 1;      // electrons per ADU
  int filter = 0;
  bool infrared = false;
  double skyMag = 21; // sky surface brightness in the filter, magnitudes per square arc second
  // Galaxy light (CCD): the picture of the telescope view with its galaxies, the pointing's pixel in it and
  // the frame's size in picture pixels. Null when the view drew no galaxy.
  const QImage *galaxyPicture = nullptr;
  double picX = 0, picY = 0, picW = 0, picH = 0;
  // The galaxies with their own pictures, drawn at the frame's scale with their whole light (both cameras).
  std::vector<FramePicture> pictures;
};

// Dark-sky surface brightness of a camera filter, magnitudes per square arc second.
double CameraSkyMag(bool infrared, int filter);

// Synthesises an exposure into img (allocated by the caller) from the frame's star list; the histogram gets
// the background values.
void SynthesizeImage(ImgArrayObj &img, const std::vector<CameraStarRec> &stars, const SynthesisInput &in,
                     HistogramObj &hist, UniformRandom &rng);

// The grey stretch: bounds from the background's mean and deviation, the palette index of a value, the palette.
struct StretchBounds {
  double lo = 0, hi = 1;
};
StretchBounds StretchFrom(const HistogramObj &hist, bool infrared);
uint8_t PaletteIndex(double value, const StretchBounds &b);
std::array<uint8_t, 256> DisplayPalette();
// The palette indices of a whole image, rows top first.
std::vector<uint8_t> DisplayIndices(const ImgArrayObj &img, const StretchBounds &b);

} // namespace stelo
