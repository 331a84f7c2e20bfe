// The all-sky map: an equal-area Hammer-Aitoff projection of the whole sky with its grid, hour labels, permanent dots and the radio telescope's pointing marker.
#pragma once

#include <string>

#include <QImage>
#include <QRect>

#include "foundations/Extended.h"

namespace stelo {

class AitoffProjection {
public:
  // Sizes the ellipse for a paint box of boxW x boxH pixels and draws the grid: the radio panel passes
  // ratios 3 and 2 and its local sidereal time as the centre.
  void Setup(double widthRatio, double heightRatio, int boxW, int boxH, Extended centreHours);

  // Hammer-Aitoff: latitude and longitude in radians to x and y in units of the scale (x grows to the east,
  // which is drawn to the left).
  void Project(Extended lat, Extended lon, Extended &x, Extended &y) const;
  static void Project(Extended k, Extended lat, Extended lon, Extended &x, Extended &y);
  // The pixel of a sky position (declination degrees, right ascension hours).
  QPoint PixelOf(Extended decDegrees, Extended raHours) const;

  // Copies the grid onto the paint box and forgets the marker.
  void Show();
  // Inverts a 7 x 7 square at the pointing on the paint box, after putting the previous one back.
  void MoveMarker(Extended decDegrees, Extended raHours);
  // A permanent 3-pixel aqua dot on the grid (visible after the next Show).
  void MarkPoint(Extended decDegrees, Extended raHours);
  // Writes the status text at the bottom left of the paint box.
  void ShowStatus();

  // Geometry.
  int left = 20, top = 20, width = 0, height = 0;
  QPoint centre;
  Extended k = 0;     // sqrt(widthRatio / (2 heightRatio))
  Extended scale = 0; // height x k / 2
  int centreHour = 0; // a multiple of 4, 0..20
  std::string status;
  bool markerShown = false;
  QRect marker; // the 7 x 7 square last inverted

  QImage Grid;   // the grid bitmap
  QImage Screen; // what the paint box shows
  // The screen's device pixel ratio the next Setup draws for (ui/HiDpi.h): Grid and Screen then hold the
  // paint box's logical size times this ratio in pixels, and every position above stays logical.
  double PixelRatio = 1;

  // The hour labels along the equator: the text and its x offset from the centre.
  static constexpr int kLabelOffsets[7] = {-144, -104, -57, -6, 45, 92, 132};
  std::string HourLabel(int i) const;

private:
  void DrawGrid();
  void Invert(const QRect &r);
};

} // namespace stelo
