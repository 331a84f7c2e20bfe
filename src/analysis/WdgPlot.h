// The wedge plot of right ascension against redshift: its options, geometry, drawing, auto plot and pictures.
#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <string>

#include "analysis/LSSRslts1.h"
#include "telescope/ObsLab.h"

class QPainter;

namespace stelo {

struct OptsRec;

struct WedgeOptsRec {
  uint8_t GridType = 0;     // 0 "Velocity", 1 "Red Shift (Z)", 2 "No Grid"
  float PlotInterval = 300; // seconds
  int32_t PointSize = 1;    // circle radius in pixels, 1..5
  uint8_t PointStyle = 0;   // 0 "Open", 1 "Filled"
  std::string GroupPath;    // directory of the group plot file, with a trailing separator
  std::string GroupFile;
  bool AutoPlot = false;
};

// The plot's geometry: a 550 x 550 client area, apex (445, 510), radius 480 pixels, 12000 pixels per unit z,
// right ascension 12h upward, growing to the left up to 16h at 60 degrees.
inline constexpr int kWedgeSize = 550;
inline constexpr int kWedgeApexX = 445, kWedgeApexY = 510, kWedgeRadius = 480;
// The centre of a point at (ra hours, z).
QPoint WedgePoint(double ra, double z);

// The options dialog's texts.
struct WedgeOptsTexts {
  int gridType = 0, pointSize = 1, pointStyle = 0;
  std::string interval, path, file;
  bool autoPlot = false;
};

class WedgePlotObj {
public:
  static constexpr const char *Caption = "LSS Wedge Plot";

  WedgePlotObj(LSSRsltsObj &data, OptsRec &opts, Prompter &prompter);

  WedgeOptsRec Opts;
  LSSRsltsObj &data() { return data_; }
  // Messages raised during an auto plot tick are held until the tick has returned.
  PanelPrompter &tickPrompter() { return tickPrompter_; }

  // The first showing: GroupPath and GroupFile from LSSPlt (or "AutoPlot.TXT" without a path).
  void FirstShow();
  // "Plot &Data": false after "No data to plot" when both lists are empty.
  bool PlotData();
  // The group plot file's path.
  std::string GroupPlotPath() const { return Opts.GroupPath + Opts.GroupFile; }
  // One auto plot tick: read the group file, append the unsent records. The window redraws afterwards and
  // shows the held messages.
  void AutoPlotTick();
  int AutoPlotIntervalMs() const { return static_cast<int>(std::lround(Opts.PlotInterval * 1000.0)); }

  // "Wedge Plot Options".
  WedgeOptsTexts OptionsEntry() const;
  // Ticking "Auto Plot On": the warning when the path or name is empty.
  void AutoPlotTicked(bool on, const std::string &path, const std::string &file);
  // "&OK": false (after the message) keeps the dialog open.
  bool AcceptOptions(const WedgeOptsTexts &texts);

  // Drawing. mono: the monochrome scheme (white paper, black ink).
  void Draw(QPainter &painter, bool mono) const;
  QImage Render(bool mono) const;
  bool ScreenMono() const;
  // The picture as a PNG or a one-page PDF (true when written).
  bool SavePng(const std::string &path) const;
  bool SavePdf(const std::string &path) const;
  // The points drawn (group, local) by the current state.
  int GroupPoints() const;
  int LocalPoints() const { return static_cast<int>(data_.List.size()); }

private:
  LSSRsltsObj &data_;
  OptsRec &opts_;
  Prompter &prompter_;
  PanelPrompter tickPrompter_;
  bool shown_ = false;
};

} // namespace stelo
