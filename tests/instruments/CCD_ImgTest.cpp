// The synthesised camera image: stars that scale with exposure and brightness, background noise of sky, dark current and read-out, saturation and the A/D range, diffraction spikes, trailed moving objects and the display stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "foundations/Random.h"
#include "instruments/CCD_Img.h"
#include "session/Options.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

// The 0.9 m telescope (1.8" seeing, 0.54"/pixel: sigma 3.3 pixels) with a 256 x 256 section of the default CCD.
struct ImageRig {
  CameraRec cam{"test", 24.0f, 24.0f, 5.0f, 2.0f, 10.0f, 1000, 10, 1000, 256, 256, 32, 1000000000, false, false};
  ScopeRec scope{"0.9m", 0.5f, 12, 24, 10, 914.4f, 9144.0f, -5.0f, 0.0f, 1.8f, {}};
  int exposure = 10, gain = 1, filter = 2;
  bool infrared = false;
  double skyMag = 21.8;
  UniformRandom rng{12345};
  HistogramObj hist;

  // A camera without noise sources of its own: the only noise left is the photon noise of the stars.
  void Quiet() {
    cam.RdNoise = 0;
    cam.DrkNoise = 0;
    cam.Bias = 0;
    cam.LN2Cooled = true;
    skyMag = 99;
  }
  ImgArrayObj Make(const std::vector<CameraStarRec> &stars) {
    ImgArrayObj img;
    EXPECT_TRUE(img.Allocate(cam.Width, cam.Height));
    SynthesisInput in;
    in.camera = &cam;
    in.scope = &scope;
    in.exposure = exposure;
    in.gain = gain;
    in.filter = filter;
    in.infrared = infrared;
    in.skyMag = skyMag;
    SynthesizeImage(img, stars, in, hist, rng);
    return img;
  }
  static CameraStarRec Star(double x, double y, double mag, uint8_t kind = kKindStar) {
    CameraStarRec s;
    s.x = x;
    s.y = y;
    s.vMag = static_cast<float>(mag);
    s.kind = kind;
    return s;
  }
};

double Sum(const ImgArrayObj &img, double background = 0) {
  double s = 0;
  for (float v : img.pixels) s += v - background;
  return s;
}

TEST(CameraImage, AStarsSummedCountsScaleWithExposureTimeAndBrightness) {
  struct Case {
    int exposure;
    double mag;
  };
  const Case cases[] = {{10, 12.0}, {20, 12.0}, {40, 12.0}, {10, 13.0}, {10, 14.5}, {30, 11.0}};
  double reference = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.exposure) + " s, m = " + std::to_string(c.mag));
    ImageRig rig;
    rig.Quiet();
    rig.exposure = c.exposure;
    const double total = Sum(rig.Make({ImageRig::Star(128.3, 127.6, c.mag)}));
    const double expected = c.exposure / 10.0 * std::pow(10.0, -0.4 * (c.mag - 12.0));
    if (reference == 0) reference = total;
    EXPECT_NEAR(total / reference, expected, 0.03 * expected);
  }
}

TEST(CameraImage, AStarAtTheBaseMagnitudeInTheBaseExposurePeaksAtTheBaseCount) {
  ImageRig rig;
  rig.exposure = rig.cam.BaseExp;
  std::vector<CameraStarRec> stars;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) stars.push_back(ImageRig::Star(25 + 50 * i, 25 + 50 * j, rig.cam.BaseMag + rig.scope.ScopeFctr));
  const ImgArrayObj img = rig.Make(stars);
  double peak = 0;
  for (const auto &s : stars) peak += img.at(static_cast<int>(s.x), static_cast<int>(s.y)) - rig.hist.Mean();
  EXPECT_NEAR(peak / stars.size(), rig.cam.BaseCount, 0.02 * rig.cam.BaseCount);
}

TEST(CameraImage, BackgroundNoiseIsThatOfSkyDarkCurrentAndReadOut) {
  struct Case {
    int exposure, gain;
    bool cooled;
  };
  for (const Case &c : {Case{10, 1, false}, Case{100, 1, false}, Case{300, 2, false}, Case{60, 5, true}}) {
    SCOPED_TRACE(std::to_string(c.exposure) + " s, gain " + std::to_string(c.gain));
    ImageRig rig;
    rig.exposure = c.exposure;
    rig.gain = c.gain;
    rig.cam.LN2Cooled = c.cooled;
    rig.skyMag = 17.0; // a bright sky, so that its share shows
    const ImgArrayObj img = rig.Make({});
    CCDStarImgObj r;
    r.Setup(rig.cam, rig.scope);
    const double sky = r.TotalElectrons(rig.skyMag, c.exposure) * r.ScaleX * r.ScaleY;
    const double dark = c.cooled ? 0 : c.exposure * rig.cam.DrkNoise;
    const double read = rig.cam.RdNoise;
    ASSERT_GT(sky, 1.0);
    double mean = 0, sq = 0;
    for (float v : img.pixels) mean += v;
    mean /= img.pixels.size();
    for (float v : img.pixels) sq += (v - mean) * (v - mean);
    const double sd = std::sqrt(sq / (img.pixels.size() - 1));
    const double expectedSd = std::sqrt(sky + dark + read * read) / c.gain;
    EXPECT_NEAR(sd, expectedSd, 0.01 * expectedSd);
    EXPECT_NEAR(mean, (rig.cam.Bias + sky + dark) / c.gain, 0.01 * expectedSd);
    // The histogram saw the same background.
    EXPECT_NEAR(rig.hist.StdDev(), expectedSd, 0.02 * expectedSd + 0.3);
  }
}

TEST(CameraImage, ASaturatedStarIsFlatAtTheWellDepthAndNothingExceedsTheConverter) {
  ImageRig rig;
  rig.cam.WellDepth = 200000;
  rig.gain = 2;
  rig.cam.ADBits = 32;
  ImgArrayObj img = rig.Make({ImageRig::Star(128, 128, 2.0)});
  EXPECT_FLOAT_EQ(img.at(128, 128), 100000.0f);
  EXPECT_FLOAT_EQ(img.at(130, 127), 100000.0f);
  // A 12-bit converter ends at 4095.
  ImageRig small;
  small.cam.ADBits = 12;
  img = small.Make({ImageRig::Star(128, 128, 2.0)});
  float top = 0;
  for (float v : img.pixels) top = std::max(top, v);
  EXPECT_EQ(top, 4095.0f);
}

TEST(CameraImage, TheCcdWithoutFilterImagesTheCatalogueMagnitudeAQuarterBrighter) {
  double totals[2];
  for (int f : {0, 3}) {
    ImageRig rig;
    rig.Quiet();
    rig.filter = f;
    totals[f == 0 ? 0 : 1] = Sum(rig.Make({ImageRig::Star(128, 128, 12.0)}));
  }
  EXPECT_NEAR(totals[0] / totals[1], std::pow(10.0, 0.1), 0.02);
}

TEST(CameraImage, ABrightStarsBoxGrowsUntilOneElectronAndItsSpikesReachFourTimesFurther) {
  struct Case {
    double g;
    int k;
  };
  for (const Case &c : {Case{0.5, 3}, Case{90, 3}, Case{100, 4}, Case{1e6, 6}}) EXPECT_EQ(CCDStarImgObj::BoxK(c.g), c.k) << c.g;

  ImageRig rig;
  rig.Quiet();
  rig.cam.Width = rig.cam.Height = 400;
  const ImgArrayObj img = rig.Make({ImageRig::Star(200, 200, 6.0)});
  CCDStarImgObj r;
  r.Setup(rig.cam, rig.scope);
  const int ry = static_cast<int>(std::lround(CCDStarImgObj::BoxK(r.Peak(6.0)) * r.SigmaY));
  EXPECT_GT(img.at(200, 200 + 4 * ry - 1), 0.0f) << "the spike reaches four box extents";
  EXPECT_LT(img.at(200, 200 + 4 * ry + 2), 1e-6f) << "and ends there";
  EXPECT_LT(img.at(200 + 2 * ry, 200 + 2 * ry), 1e-6f) << "no light between the spikes";
}

// A hand-made moving object: 20 arc seconds in a 10-minute exposure, position angle 60 degrees.
TEST(CameraImage, AMovingObjectLeavesATrailWithAllItsLightAlongItsPath) {
  ImageRig rig;
  rig.Quiet();
  rig.cam.Width = rig.cam.Height = 300;
  rig.exposure = 600;
  CCDStarImgObj r;
  r.Setup(rig.cam, rig.scope);
  const double len = 20.0 / r.ScaleX; // pixels
  const double pa = 60 * M_PI / 180;
  const double dx = -std::sin(pa) * len, dy = -std::cos(pa) * len; // east to the left, north up
  const double x1 = 150 - dx / 2, y1 = 150 - dy / 2;
  const ImgArrayObj trail =
      rig.Make({ImageRig::Star(x1, y1, 14.0, kKindAsteroid), ImageRig::Star(x1 + dx, y1 + dy, 14.0, kKindAsteroid)});
  ImageRig ref;
  ref.Quiet();
  ref.cam = rig.cam;
  ref.exposure = rig.exposure;
  const double star = Sum(ref.Make({ImageRig::Star(150, 150, 14.0)}));
  // All the light of the exposure, spread along the trail.
  EXPECT_NEAR(Sum(trail) / star, 1.0, 0.03);
  // Second moments: long along the motion, a seeing disk across it.
  double s = 0, mx = 0, my = 0;
  for (int j = 0; j < trail.height; ++j)
    for (int i = 0; i < trail.width; ++i) {
      const double v = trail.at(i, j);
      s += v, mx += v * i, my += v * j;
    }
  mx /= s, my /= s;
  double along = 0, across = 0;
  const double ux = dx / len, uy = dy / len;
  for (int j = 0; j < trail.height; ++j)
    for (int i = 0; i < trail.width; ++i) {
      const double v = trail.at(i, j), a = (i - mx) * ux + (j - my) * uy, c = -(i - mx) * uy + (j - my) * ux;
      along += v * a * a, across += v * c * c;
    }
  along /= s, across /= s;
  EXPECT_NEAR(mx, 150, 0.5);
  EXPECT_NEAR(my, 150, 0.5);
  // A uniform segment of length L blurred by sigma: variance L^2/12 + sigma^2 along, sigma^2 across.
  EXPECT_NEAR(along, len * len / 12 + r.SigmaX * r.SigmaX, 0.05 * (len * len / 12));
  EXPECT_NEAR(across, r.SigmaX * r.SigmaX, 0.1 * r.SigmaX * r.SigmaX);
  // A long trail has no spikes; a short one (less than 1.44 sigma) has them.
  EXPECT_LT(trail.at(150, 150 + 30), 1e-6f);
  ImageRig shortRig;
  shortRig.Quiet();
  shortRig.cam.Width = shortRig.cam.Height = 300;
  shortRig.exposure = 600;
  const ImgArrayObj stub = shortRig.Make(
      {ImageRig::Star(150, 150, 8.0, kKindAsteroid), ImageRig::Star(150 + r.SigmaX, 150, 8.0, kKindAsteroid)});
  EXPECT_GT(stub.at(150, 150 + 30), 1e-3f);
}

TEST(CameraField, MovingObjectsEnterTheFrameAsPairsWithTheFilterCorrection) {
  ScriptedPrompter prompter;
  CCDFieldObj field(prompter, false);
  ImageRig rig;
  rig.cam.Width = rig.cam.Height = 1024;
  rig.cam.PosNoise = false;
  field.Setup(3.79, 24.1, 600, rig.cam, rig.scope);
  auto rec = [](double ra, double dec, double mag) {
    FieldStarRec r;
    r.ra = ra;
    r.dec = dec;
    r.vMag = static_cast<float>(mag);
    r.kind = kKindAsteroid;
    return r;
  };
  const std::vector<FieldStarRec> pairs = {rec(3.79, 24.1, 15), rec(3.7902, 24.101, 15), // inside
                                           rec(5.0, 10.0, 12), rec(5.001, 10.0, 12),       // far away
                                           rec(3.7915, 24.1, 16), rec(3.7990, 24.1, 16)};  // leaves the frame
  field.Stars.push_back(ImageRig::Star(1, 1, 10, kKindAsteroid)); // left over from an earlier exposure
  UniformRandom rng(1);
  field.AddMovingObjects(pairs, 1, rng); // B: +0.65
  ASSERT_EQ(field.Stars.size(), 4u);
  EXPECT_NEAR(field.Stars[0].vMag, 15.65, 1e-5);
  EXPECT_NEAR(field.Stars[0].x, 512, 1e-6);
  EXPECT_NEAR(field.Stars[0].y, 512, 1e-6);
  EXPECT_LT(field.Stars[1].x, field.Stars[0].x) << "moving east goes to the left";
  EXPECT_LT(field.Stars[1].y, field.Stars[0].y) << "moving north goes up";
  EXPECT_GT(field.Stars[2].x, 0);
  EXPECT_LT(field.Stars[3].x, 0) << "the end outside the frame keeps its pixel position";
}

TEST(CameraDisplay, StretchFromTheBackgroundAndTheSquareRootPalette) {
  HistogramObj h;
  h.Reset(256, 256);
  for (int i = 0; i < 1000; ++i) h.Add(i % 2 ? 1010 : 990); // mean 1000, deviation 10
  const StretchBounds b = StretchFrom(h, false);
  EXPECT_EQ(b.lo, 1008);
  EXPECT_EQ(b.hi, 1128);
  EXPECT_EQ(StretchFrom(h, true).hi, 1248);
  struct Case {
    double v;
    int index;
  };
  for (const Case &c : {Case{0, 64}, Case{1007, 64}, Case{1008, 64}, Case{1068, 96}, Case{1128, 127}, Case{5000, 127}})
    EXPECT_EQ(PaletteIndex(c.v, b), c.index) << c.v;
  const auto pal = DisplayPalette();
  EXPECT_EQ(pal[0], 0);
  EXPECT_EQ(pal[64], 0);
  EXPECT_EQ(pal[96], static_cast<uint8_t>(std::lround(255 * std::sqrt(32 / 63.0))));
  EXPECT_EQ(pal[127], 255);
  EXPECT_EQ(pal[200], 255);
}

} // namespace
} // namespace stelo
