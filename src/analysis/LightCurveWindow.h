// The light curve window "Simulated Light Curve": draws the light-curve model, prints it and saves it as PNG or PDF.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "analysis/LightCurve.h"

class QAction;
class QPrinter;

namespace stelo {

class Prompter;

// Paints a light curve: navy with white text and a yellow curve, or black on white in monochrome. The image
// has the curve's logical size, drawn for a screen of device pixel ratio dpr (1: one pixel per unit).
QImage RenderLightCurve(const LightCurveModel &model, bool mono, double dpr = 1);

class TLtCrvDsplyForm1 : public QMainWindow {
  Q_OBJECT
public:
  TLtCrvDsplyForm1(Prompter &prompter, QWidget *parent = nullptr);

  LightCurveModel &model() { return model_; }
  // Rebuilds the curve for a variable and shows the window.
  void ShowCurve(const VarStarCatRec &rec);
  QImage Render(double dpr = 1) const { return RenderLightCurve(model_, Mono && Mono(), dpr); }

  // The options the window follows: monochrome screen, colour printing; the print's login and table number; the
  // variable's data lines for the print; the directory proposed for saving.
  std::function<bool()> Mono, ColorPrint;
  const LoginRec *Login = nullptr;
  std::function<std::string()> TableNumber, UserDir;
  std::vector<std::string> DataLines;

  // Saving the picture for reports: PNG or PDF (by the name's extension).
  bool SaveImageAs(const std::string &path);
  void SaveImageClick(bool pdf);
  void PrintClick();
  bool PrintTo(QPrinter &printer);
  QAction *action(const std::string &caption) const;

private:
  std::vector<std::string> PrintLines() const;
  class Canvas;
  Prompter &prompter_;
  LightCurveModel model_;
  Canvas *canvas_ = nullptr;
  std::vector<std::pair<std::string, QAction *>> actions_;
};

} // namespace stelo
