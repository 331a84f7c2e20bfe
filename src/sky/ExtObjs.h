// The galaxies drawn from their own pictures: the extended-object list, its entries inside a field, the picture files (grey bitmaps) and the loaded, brightness-scaled picture of one galaxy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "sky/Star_Cat.h"

namespace stelo {

class Prompter;

// One entry of the extended-object list.
//   ints[0]: the picture's scale in milliarcseconds per pixel (0: kDefaultPictureScaleMas)
//   ints[1]: the grey coding's range x 1000 (0: grey is linear in light; see PictureLight)
//   ints[2], ints[3]: the picture column and row of the object's centre
struct ExtendedObjectRec {
  std::string name; // at most 18 characters
  double ra = 0;    // hours, J2000.0
  double dec = 0;   // degrees
  float vMag = 0;
  double screenX = 0, screenY = 0; // filled by the views
  std::string fileName;            // relative to the picture directory, at most 70 characters
  int16_t ints[4] = {0, 0, 0, 0};
};

// The pictures are made at the telescope view's scale with the default instrument field: 15 arc minutes
// over 312 pixels (2884.6 mas per pixel). A view with another field scales them.
inline constexpr double kDefaultPictureScaleMas = 15.0 * 60000.0 / 312.0;

// One list line: common name, NGC number, V (empty = 0), RA (hours), Dec (degrees), file name and four
// integers, separated by commas. False for a line that ends after the declination or has a field that is
// not a number. The name is "NGC " + number, or common name + " (NGC " + number + ")", cut to 18.
bool ParseExtendedObjectLine(std::string_view line, ExtendedObjectRec &rec);
// The list line of an entry (the common name and NGC number given separately, as the list keeps them).
std::string ExtendedObjectLine(const std::string &commonName, const std::string &ngcNumber, const ExtendedObjectRec &rec);

// The extended-object list and its entries inside the current field.
class ExtendedObjects {
public:
  explicit ExtendedObjects(Prompter &prompter) : prompter_(prompter) {}

  std::vector<ExtendedObjectRec> entries;
  std::vector<const ExtendedObjectRec *> inField; // into entries

  // Reads the list file (native path), replacing any previous content. A file that cannot be opened
  // shows "Unable to Open Messier Galaxies List!" and leaves the list empty. True when read.
  bool Load(const std::string &path);
  bool loaded() const { return loaded_; }
  // The entries inside a field (inclusive bounds, 0h crossing when maxRA < minRA; no magnitude test).
  void SelectInField(const FieldSpec &spec);
  // The first in-field entry whose name contains the galaxy's name, or null.
  const ExtendedObjectRec *Match(const std::string &galaxyName) const;

private:
  Prompter &prompter_;
  bool loaded_ = false;
};

// A grey picture, rows top first (north up, east to the left).
struct GreyPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> grey; // width x height
  uint8_t at(int col, int row) const { return grey[static_cast<size_t>(row) * width + col]; }
};

// The picture files: Windows bitmaps, written with 8 bits and a grey palette; read from any bitmap the
// program reads (ui/Bitmaps), taking the red component of each pixel. False for a damaged or unsupported
// file or one larger than kMaxPictureSide (the picture is then empty).
std::string GreyBitmapBytes(const GreyPicture &pic);
bool ReadGreyBitmap(std::string_view bytes, GreyPicture &pic);
inline constexpr int kMaxPictureSide = 4096;

// The grey coding of the pictures: grey = 255 x ln(1 + L) / range, L the light in units of the light at
// the galaxy's 25 mag per square arc second isophote, range = ln(1 + peak light) (ints[1] / 1000). The
// light of a grey value in the same units (with range 0: grey / 255).
double PictureLight(uint8_t grey, double range);
uint8_t PictureGrey(double light, double range);

// The brightness factor of a telescope's pictures (0.4 m, 1.0 m, 4.0 m): 0.56, 0.68, 0.96.
double PictureBrightnessFactor(int scopeIndex);

// A galaxy's own picture: a copy of its entry, the picture as read and the grey image the views draw.
class ExtObjBmp {
public:
  ExtendedObjectRec entry;
  GreyPicture original;
  QImage image; // RGB32, every pixel round(factor x red), at most 255, in all three components

  // Copies the entry, reads picture directory + file name and scales it by the telescope's factor.
  // False (nothing drawn) when the picture cannot be read.
  bool Load(const ExtendedObjectRec &rec, const std::string &pictureDir, int scopeIndex);
  // The picture's scale (arc seconds per pixel) and its grey coding's range.
  double ScaleArcsec() const;
  double Range() const { return entry.ints[1] / 1000.0; }
  // Draws the picture with its centre pixel at (round(screen x), round(screen y)) + (dx, dy) of the canvas,
  // keeping the brighter of canvas and picture per pixel. viewArcsecPerPixel: the canvas's scale; a
  // picture of another scale is resampled (nearest pixel) to it.
  void Draw(QImage &canvas, double dx = 0, double dy = 0, double viewArcsecPerPixel = 0) const;
};

} // namespace stelo
