// The simulated light curve of one variable over one and a half periods: scale, ticks, labels and the curve, ready to draw.
#pragma once

#include <string>
#include <vector>

#include "foundations/Extended.h"
#include "sky/GlxyCat.h"

namespace stelo {

struct LoginRec;

class LightCurveModel {
public:
  // The drawing area and the plot frame, pixels.
  static constexpr int kWidth = 658, kHeight = 355;
  static constexpr int kLeft = 75, kTop = 40, kRight = 630, kBottom = 290;
  static constexpr int kSamples = kRight - kLeft; // 555

  struct Tick {
    int at;     // pixel along the axis (y for magnitudes, x for phases)
    int length; // 5, 10 at halves, 15 at wholes
  };
  struct Label {
    int x, y; // where the text goes (left end of a magnitude label, centre of a phase label)
    std::string text;
  };
  struct Point {
    int x, y;
  };

  // Builds everything for a variable; false (nothing built) without a record.
  bool Build(const VarStarCatRec &rec);

  Extended BrightLimit = 0, FaintLimit = 0; // the magnitudes at the top and at the bottom of the frame
  Extended Scale = 0;                       // pixels per magnitude
  std::vector<Tick> MagTicks, PhaseTicks;
  std::vector<Label> MagLabels, PhaseLabels;
  std::vector<Point> Curve; // 556 points, i = 0 .. 555
  std::string Name, Type, BandLabel;
  bool Eclipsing = false; // the curve is the eclipse curve

  // The frame's limits for a star's extremes.
  static Extended FaintLimitOf(Extended faint);
  static Extended BrightLimitOf(Extended bright);
  // The pixel row of a magnitude.
  int YOf(Extended mag) const;

  // The print's title and its lines above the picture (date and time with the table, the students, the
  // variable's data).
  static std::string PrintJobTitle(const LoginRec *login);
  static std::vector<std::string> PrintLines(const LoginRec *login, const std::string &tableNumber, double nowSerial,
                                             const std::vector<std::string> &dataLines);
};

} // namespace stelo
