// Tests of the all-sky map: the Hammer-Aitoff projection at its poles, centre and edges and against the
// textbook formulas, the map's geometry and labels, the pointing marker and the permanent dots.
#include "sky/Maps.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "foundations/MathStd.h"

namespace stelo {
namespace {

// The textbook Hammer projection of a unit sphere: X = 2 sqrt2 cos(lat) sin(lon/2) / sqrt(1 + cos(lat)
// cos(lon/2)), Y = sqrt2 sin(lat) / sqrt(...). The map draws east (growing longitude) to the left and is
// stretched by its shape constant k: x = -(k / sqrt2) X, y = Y / (sqrt2 k).
void TextbookHammer(double lat, double lon, double &X, double &Y) {
  const double d = std::sqrt(1 + std::cos(lat) * std::cos(lon / 2));
  X = 2 * std::sqrt(2.0) * std::cos(lat) * std::sin(lon / 2) / d;
  Y = std::sqrt(2.0) * std::sin(lat) / d;
}

TEST(AitoffProjection, PolesCentreAndEdges) {
  const double k = std::sqrt(3.0 / 4.0); // the radio panel's ratios 3 : 2
  struct Case {
    const char *where;
    double lat, lon, x, y;
  };
  const Case cases[] = {
      {"centre", 0, 0, 0, 0},
      {"north pole", M_PI / 2, 0, 0, 1 / k},
      {"north pole, any longitude", M_PI / 2, 2.0, 0, 1 / k},
      {"south pole", -M_PI / 2, 0, 0, -1 / k},
      {"left end of the equator", 0, M_PI, -2 * k, 0},
      {"right end of the equator", 0, -M_PI, 2 * k, 0},
      {"equator 90 degrees east", 0, M_PI / 2, -2 * k * std::sin(M_PI / 4) / std::sqrt(1 + std::cos(M_PI / 4)), 0},
      {"central meridian at +30", M_PI / 6, 0, 0, 0.5 / (k * std::sqrt(1 + std::cos(M_PI / 6)))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    Extended x = 0, y = 0;
    AitoffProjection::Project(k, c.lat, c.lon, x, y);
    EXPECT_NEAR(static_cast<double>(x), c.x, 1e-12);
    EXPECT_NEAR(static_cast<double>(y), c.y, 1e-12);
  }
}

TEST(AitoffProjection, AgreesWithTheTextbookFormulasAndStaysInsideTheEllipse) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (double k : {std::sqrt(3.0 / 4.0), 1.0, std::sqrt(0.5)}) {
    for (int i = 0; i < 2000; ++i) {
      const double lat = std::asin(u(gen)), lon = M_PI * u(gen);
      Extended x = 0, y = 0;
      AitoffProjection::Project(k, lat, lon, x, y);
      double X = 0, Y = 0;
      TextbookHammer(lat, lon, X, Y);
      EXPECT_NEAR(static_cast<double>(x), -k / std::sqrt(2.0) * X, 1e-12);
      EXPECT_NEAR(static_cast<double>(y), Y / (std::sqrt(2.0) * k), 1e-12);
      // Inside the ellipse of half-axes 2k and 1/k.
      const double e = std::pow(static_cast<double>(x) / (2 * k), 2) + std::pow(static_cast<double>(y) * k, 2);
      EXPECT_LE(e, 1 + 1e-12);
    }
  }
}

TEST(AitoffProjection, SetupSizesTheEllipseAndTheCentreHour) {
  AitoffProjection map;
  map.Setup(3, 2, 300, 235, 5.3);
  EXPECT_EQ(map.width, 260);
  EXPECT_EQ(map.height, 173);
  EXPECT_EQ(map.centre, QPoint(150, 106));
  EXPECT_NEAR(static_cast<double>(map.k), std::sqrt(0.75), 1e-15);
  EXPECT_NEAR(static_cast<double>(map.scale), 173 * std::sqrt(0.75) / 2, 1e-12);
  EXPECT_EQ(map.centreHour, 4);
  struct Case {
    double lst;
    int hour;
    const char *centreLabel, *leftLabel;
  };
  const Case cases[] = {{23.0, 0, "00", "12"}, {21.9, 20, "20", "08"}, {1.9, 0, "00", "12"}, {2.1, 4, "04", "16"},
                        {13.0, 12, "12", "00"}};
  for (const Case &c : cases) {
    map.Setup(3, 2, 300, 235, c.lst);
    EXPECT_EQ(map.centreHour, c.hour) << c.lst;
    EXPECT_EQ(map.HourLabel(3), c.centreLabel) << c.lst;
    EXPECT_EQ(map.HourLabel(0), c.leftLabel) << c.lst;
  }
  // The map edges: the left and right ends of the equator and the poles are the ellipse's extremes.
  map.Setup(3, 2, 300, 235, 0);
  EXPECT_EQ(map.PixelOf(0, 0), map.centre);
  EXPECT_EQ(map.PixelOf(90, 7), QPoint(150, 106 - 87));
  EXPECT_EQ(map.PixelOf(-90, 7), QPoint(150, 106 + 87));
  EXPECT_EQ(map.PixelOf(0, 12).x(), 20);          // +12 h is the left end
  EXPECT_EQ(map.PixelOf(0, 12.0001).x(), 20 + 260); // just past it, the right end
  EXPECT_LT(map.PixelOf(0, 2).x(), 150);           // increasing right ascension to the left
  // The grid: navy background, silver lines (the equator), and the outside of the ellipse stays navy.
  EXPECT_EQ(map.Grid.pixelColor(150 + 60, 106), QColor(192, 192, 192));
  EXPECT_EQ(map.Grid.pixelColor(22, 24), QColor(0, 0, 128));
}

TEST(AitoffProjection, TheMarkerIsInvertedOnTheScreenAndPutBack) {
  AitoffProjection map;
  map.Setup(3, 2, 300, 235, 0);
  const QImage grid = map.Screen.copy();
  map.MoveMarker(30, 2);
  const QPoint p = map.PixelOf(30, 2);
  ASSERT_TRUE(map.markerShown);
  EXPECT_EQ(map.marker, QRect(p.x() - 3, p.y() - 3, 7, 7));
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      EXPECT_EQ(map.Screen.pixel(p.x() + dx, p.y() + dy) & 0xFFFFFF, ~grid.pixel(p.x() + dx, p.y() + dy) & 0xFFFFFF);
  EXPECT_EQ(map.Screen.pixel(p.x() + 4, p.y()), grid.pixel(p.x() + 4, p.y()));
  // Same pixel: left alone (a second inversion would put it back).
  map.MoveMarker(30, 2);
  EXPECT_NE(map.Screen.pixel(p), grid.pixel(p));
  // Elsewhere: the old square is restored.
  map.MoveMarker(-40, 20);
  EXPECT_EQ(map.Screen.pixel(p), grid.pixel(p));
  // Show forgets the marker.
  map.Show();
  EXPECT_FALSE(map.markerShown);
  EXPECT_EQ(map.Screen, map.Grid);
}

TEST(AitoffProjection, PermanentDotsAppearWithTheNextShowAndStatusIsWrittenAtTheBottom) {
  AitoffProjection map;
  map.Setup(3, 2, 300, 235, 0);
  const QPoint p = map.PixelOf(-20, 22);
  map.MarkPoint(-20, 22);
  EXPECT_NE(map.Screen.pixelColor(p), QColor(0, 255, 255));
  map.Show();
  EXPECT_EQ(map.Screen.pixelColor(p), QColor(0, 255, 255));
  map.status = "Slewing to Target Declination";
  map.ShowStatus();
  int silver = 0;
  for (int y = map.Screen.height() - 26; y < map.Screen.height() - 10; ++y)
    for (int x = 5; x < 150; ++x) silver += map.Screen.pixelColor(x, y) != QColor(0, 0, 128);
  EXPECT_GT(silver, 20);
  map.status.clear();
  map.ShowStatus();
  silver = 0;
  for (int y = map.Screen.height() - 26; y < map.Screen.height() - 15; ++y)
    for (int x = 5; x < 150; ++x) silver += map.Screen.pixelColor(x, y) != QColor(0, 0, 128);
  EXPECT_EQ(silver, 0);
}

} // namespace
} // namespace stelo
