#include "analysis/WdgPlot.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundations/DateTime.h"
#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "session/Options.h"
#include "ui/Prompter.h"

namespace stelo {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

QString q(const std::string &s) { return QString::fromStdString(s); }

void textAt(QPainter &p, int x, int y, const std::string &text) {
  p.drawText(QRect(x, y, 400, 40), Qt::AlignLeft | Qt::AlignTop, q(text));
}

void circle(QPainter &p, QPoint c, int r, const QColor &colour, bool filled) {
  p.setPen(colour);
  p.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
  p.drawEllipse(c, r, r);
}

std::optional<double> number(const std::string &text) {
  if (!IsFloat(text)) return std::nullopt;
  const double v = static_cast<double>(StrToFloat(text));
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

} // namespace

QPoint WedgePoint(double ra, double z) {
  const double phi = (ra - 12.0) * 15.0 * kDegToRad;
  // Points far outside the picture are kept far outside, within the range of pixel coordinates.
  const double rho = std::clamp(z * 100.0 * 120.0, -1e6, 1e6);
  return {kWedgeApexX - static_cast<int>(std::lround(rho * std::sin(phi))),
          kWedgeApexY - static_cast<int>(std::lround(rho * std::cos(phi)))};
}

WedgePlotObj::WedgePlotObj(LSSRsltsObj &data, OptsRec &opts, Prompter &prompter)
    : data_(data), opts_(opts), prompter_(prompter), tickPrompter_(prompter) {}

void WedgePlotObj::FirstShow() {
  if (shown_) return;
  shown_ = true;
  if (opts_.LSSPlt.empty()) {
    Opts.GroupFile = "AutoPlot.TXT";
    Opts.GroupPath.clear();
  } else {
    Opts.GroupPath = ExtractFileDir(opts_.LSSPlt);
    Opts.GroupFile = ExtractFileName(opts_.LSSPlt);
  }
}

bool WedgePlotObj::PlotData() {
  if (data_.List.empty() && data_.GroupList.empty()) {
    prompter_.ask(Caption, "No data to plot", Icon::Information, Buttons::Ok);
    return false;
  }
  return true;
}

void WedgePlotObj::AutoPlotTick() {
  PanelPrompter::Hold hold(tickPrompter_);
  const std::string path = GroupPlotPath();
  data_.ReadGroupFile(path, tickPrompter_);
  data_.AppendToGroupFile(path, tickPrompter_);
}

int WedgePlotObj::GroupPoints() const {
  return Opts.AutoPlot ? static_cast<int>(data_.GroupList.size()) : 0;
}

WedgeOptsTexts WedgePlotObj::OptionsEntry() const {
  WedgeOptsTexts t;
  t.gridType = Opts.GridType;
  t.pointSize = Opts.PointSize;
  t.pointStyle = Opts.PointStyle;
  t.interval = FixedText(2, Opts.PlotInterval / 60.0);
  t.path = Opts.GroupPath;
  t.file = Opts.GroupFile;
  t.autoPlot = Opts.AutoPlot;
  return t;
}

void WedgePlotObj::AutoPlotTicked(bool on, const std::string &path, const std::string &file) {
  if (on && (Trim(path).empty() || Trim(file).empty()))
    prompter_.ask("Auto Plot File/Path", "Set name and path for auto plot file.", Icon::Information, Buttons::Ok);
}

bool WedgePlotObj::AcceptOptions(const WedgeOptsTexts &t) {
  const auto minutes = number(t.interval);
  if (!minutes) {
    prompter_.ask("Input Error", t.interval + " is not a valid number!", Icon::Stop, Buttons::Ok);
    return false;
  }
  if (*minutes < 0.1 - 1e-9 || *minutes > 10.0 + 1e-9) {
    prompter_.ask("Input Error", "Value (" + t.interval + ") is out of range 0.1-10.0 minutes.", Icon::Stop,
                  Buttons::Ok);
    return false;
  }
  std::string path = t.path;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  if (t.autoPlot && path.empty()) {
    prompter_.ask("Set Path for Auto Plot!", "Auto plot file name must include path!", Icon::Stop, Buttons::Ok);
    return false;
  }
  Opts.PlotInterval = static_cast<float>(*minutes * 60.0);
  Opts.GridType = static_cast<uint8_t>(std::clamp(t.gridType, 0, 2));
  Opts.PointSize = std::clamp(t.pointSize, 1, 5);
  Opts.PointStyle = static_cast<uint8_t>(std::clamp(t.pointStyle, 0, 1));
  Opts.AutoPlot = t.autoPlot;
  Opts.GroupFile = t.file;
  Opts.GroupPath = path;
  opts_.LSSPlt = Opts.GroupPath + Opts.GroupFile;
  return true;
}

bool WedgePlotObj::ScreenMono() const { return opts_.Mono; }

void WedgePlotObj::Draw(QPainter &p, bool mono) const {
  const QColor background = mono ? QColor(Qt::white) : QColor(0, 0, 128);
  const QColor ink = mono ? QColor(Qt::black) : QColor(Qt::yellow);
  const QColor groupColour = mono ? QColor(Qt::gray) : QColor(0, 255, 0);
  const QColor localColour = mono ? QColor(Qt::black) : QColor(Qt::white);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(0, 0, kWedgeSize, kWedgeSize), background);
  QFont font("Sans Serif");
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(ink);
  p.setBrush(Qt::NoBrush);

  // Spokes with their hours.
  for (int deg = 0; deg <= 60; deg += 15) {
    if (Opts.GridType == 2 && deg != 0 && deg != 60) continue;
    const double s = std::sin(deg * kDegToRad), c = std::cos(deg * kDegToRad);
    p.drawLine(kWedgeApexX, kWedgeApexY, kWedgeApexX - static_cast<int>(std::lround(kWedgeRadius * s)),
               kWedgeApexY - static_cast<int>(std::lround(kWedgeRadius * c)));
    textAt(p, 438 - static_cast<int>(std::lround(kWedgeRadius * s)) - static_cast<int>(std::lround(20 * s)),
           505 - static_cast<int>(std::lround(kWedgeRadius * c)) - static_cast<int>(std::lround(20 * c)),
           std::to_string(static_cast<int>(std::lround(deg / 15.0)) + 12));
  }
  textAt(p, 150, 50, "RA (Hours)");

  // Arcs between the 0 and 60 degree spokes (Qt angles: counter-clockwise from 3 o'clock, 1/16 degree).
  auto arc = [&](int r) { p.drawArc(QRect(kWedgeApexX - r, kWedgeApexY - r, 2 * r, 2 * r), 90 * 16, 60 * 16); };
  if (Opts.GridType == 0) {
    for (int k = 1; k <= 3; ++k) {
      const int r = 160 * k;
      arc(r);
      textAt(p, 460, kWedgeApexY - r - 6, std::to_string(4000 * k));
    }
    textAt(p, 465, kWedgeApexY - kWedgeRadius - 25, "V(km/sec)");
  } else if (Opts.GridType == 1) {
    for (int k = 1; k <= 4; ++k) {
      const int r = 120 * k;
      arc(r);
      textAt(p, 465, kWedgeApexY - r - 6, FixedText(2, k * 0.01));
    }
    textAt(p, 465, kWedgeApexY - kWedgeRadius - 25, "Z(=V/C)");
  } else {
    arc(kWedgeRadius);
  }

  // Points: the group first, then the station's own.
  const bool filled = Opts.PointStyle == 1;
  const int group = GroupPoints();
  p.setClipRect(QRect(0, 0, kWedgeSize, kWedgeSize));
  if (group > 0)
    for (const LSSRedshiftRec &r : data_.GroupList.Items)
      circle(p, WedgePoint(static_cast<double>(r.RA), r.Z), Opts.PointSize, groupColour, filled);
  for (const LSSRedshiftRec &r : data_.List.Items)
    circle(p, WedgePoint(static_cast<double>(r.RA), r.Z), Opts.PointSize, localColour, filled);

  // Counts.
  p.setPen(ink);
  p.setBrush(Qt::NoBrush);
  const int local = LocalPoints();
  if (!Opts.AutoPlot) {
    textAt(p, 50, 460, "Points Plotted: " + std::to_string(local));
  } else {
    textAt(p, 50, 420, "Points Plotted: " + std::to_string(group));
    textAt(p, 50, 440, "Local Observers: " + std::to_string(local));
    textAt(p, 50, 460, "Other Observers: " + std::to_string(group - local));
    circle(p, QPoint(38, 448), Opts.PointSize, localColour, filled);
    circle(p, QPoint(38, 468), Opts.PointSize, groupColour, filled);
  }
  p.restore();
}

QImage WedgePlotObj::Render(bool mono) const {
  QImage image(kWedgeSize, kWedgeSize, QImage::Format_RGB32);
  QPainter p(&image);
  Draw(p, mono);
  return image;
}

bool WedgePlotObj::SavePng(const std::string &path) const {
  return Render(ScreenMono()).save(q(NativePath(path)), "PNG");
}

bool WedgePlotObj::SavePdf(const std::string &path) const {
  QPdfWriter pdf(q(NativePath(path)));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setTitle(q(Caption));
  pdf.setResolution(150);
  QPainter p;
  if (!p.begin(&pdf)) return false;
  const QRect page = p.viewport();
  const int side = std::min(page.width(), page.height());
  p.setWindow(0, 0, kWedgeSize, kWedgeSize);
  p.setViewport(page.x(), page.y(), side, side);
  Draw(p, !opts_.ColorPrint);
  return p.end();
}

} // namespace stelo
