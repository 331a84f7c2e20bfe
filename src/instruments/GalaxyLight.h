// The light of the galaxies that have their own pictures in a camera frame: each picture resampled to the frame's pixels, north up and east to the left, with the whole light of the galaxy's magnitude.
#pragma once

#include "instruments/ImageFiles.h"
#include "sky/ExtObjs.h"
#include "sky/Star_Cat.h"

namespace stelo {

class UniformRandom;

// A pictured galaxy in a frame: its picture, the frame pixel of its centre (pixel i's centre is at x = i)
// and its magnitude in the camera's filter.
struct FramePicture {
  const ExtObjBmp *picture = nullptr;
  double x = 0, y = 0;
  double mag = 30;
};

// A galaxy's magnitude in a camera filter (CCD 0 none, 1 B, 2 V, 3 R, 4 I; infrared 0 J, 1 H, 2 K) from its
// V and B-V and the typical colours of its type (Fukugita et al. 1995 for V-R and V-I; the 2MASS colours of
// nearby galaxies for V-J, V-H, V-K; early types are redder).
double GalaxyFilterMag(const FieldGalaxyRec &galaxy, bool infrared, int filter);

// Adds the picture's light to the frame: totalElectrons spread over the picture's light (PictureLight of each
// grey level) in proportion, each frame pixel (scaleX x scaleY arc seconds) taking the light of the picture
// area it covers (bilinear samples, several per frame pixel when frame pixels are larger than picture pixels).
// The galaxy's part outside the frame is lost. With a generator each pixel gets its photon noise
// (NoiseDeviate); without one the expected values are added. Returns the expected electrons added.
double AddPictureLight(ImgArrayObj &img, const ExtObjBmp &picture, double cx, double cy, double scaleX, double scaleY,
                       double totalElectrons, UniformRandom *rng);

} // namespace stelo
