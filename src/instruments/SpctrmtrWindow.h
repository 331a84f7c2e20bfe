// The spectrometer window "STELO Reticon Spectrometer Reading": the plot of the 600 channels, the read-outs, "&Go"/"&Stop", saving and printing; and the range dialog window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "ui/InstrumentPanel.h"

class QAction;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;
class QScrollBar;
class QTimer;

namespace stelo {

class Spectrometer;
class SpecRangeDlg;
struct OptsRec;

// Draws the plot of the spectrometer's channels (axes, ticks, labels, the spectrum) in plot units: pixels on
// the screen, 1/100 inch on paper (printing moves the labels as the printed page wants them).
void DrawSpectrumPlot(QPainter &p, const Spectrometer &s, bool printing);

// The plot area; only it is repainted at each tick.
class TSpecPlot : public QWidget {
  Q_OBJECT
public:
  explicit TSpecPlot(const Spectrometer &model, QWidget *parent = nullptr);
  QSize sizeHint() const override { return {640, 260}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  const Spectrometer &model_;
};

// "Spectrometer Wavelength Range": two bars for the minimum and maximum wavelength.
class TSpecRangeDlg : public QDialog {
  Q_OBJECT
public:
  TSpecRangeDlg(OptsRec &opts, Spectrometer *spectrometer, std::function<bool()> classificationShown = {},
                QWidget *parent = nullptr);
  ~TSpecRangeDlg() override;

  SpecRangeDlg &model() { return *model_; }
  QScrollBar *minBar() const { return minBar_; }
  QScrollBar *maxBar() const { return maxBar_; }
  QLineEdit *minField() const { return minField_; }
  QLineEdit *maxField() const { return maxField_; }
  QPushButton *okButton() const { return ok_; }
  QPushButton *cancelButton() const { return cancel_; }
  QPushButton *defaultButton() const { return default_; }

  void accept() override;
  void reject() override;

private:
  void Refresh();
  std::unique_ptr<SpecRangeDlg> model_;
  QScrollBar *minBar_, *maxBar_;
  QLineEdit *minField_, *maxField_;
  QPushButton *ok_, *cancel_, *default_;
  bool updating_ = false;
};

// The window. It is created once and hidden, not destroyed, when closed; it does not own the model.
class TSpectrometer : public QWidget {
  Q_OBJECT
public:
  explicit TSpectrometer(Spectrometer &model, QWidget *parent = nullptr);
  ~TSpectrometer() override;

  // The window hid itself: the telescope panel re-enables its selectors here.
  std::function<void()> OnClosed;
  // The main window's print header lines.
  std::function<std::vector<std::string>()> PrintHeader;
  // Whether the classification window is shown (the range dialog then applies its moves at once).
  std::function<bool()> ClassificationShown;

  Spectrometer &model() { return model_; }
  QTimer *timer() const { return timer_; }
  QPushButton *goButton() const { return go_; }
  QPushButton *stopButton() const { return stop_; }
  QAction *saveAction() const { return saveAct_; }
  QAction *printAction() const { return printAct_; }
  QAction *rangeAction() const { return rangeAct_; }
  QAction *exitAction() const { return exitAct_; }
  QAction *helpAction() const { return helpAct_; }
  QLabel *objectLabel() const { return object_; }
  QLabel *magLabel() const { return mag_; }
  QLabel *secondsLabel() const { return seconds_; }
  QLabel *countLabel() const { return count_; }
  QLabel *averageLabel() const { return average_; }
  QLabel *snrLabel() const { return snr_; }
  TSpecPlot *plot() const { return plot_; }
  TSpecRangeDlg *rangeDialog() const { return range_.get(); }

  // The timer event (also called by tests instead of waiting for the timer).
  void SpecTimerTimer();
  // Mirrors the model: controls, read-outs and the timer.
  void Refresh();
  // "&Spectral Range...": opens the range dialog (modal unless tests ask otherwise).
  void SpectralRangeClick(bool modal = true);
  // Draws the printed page (header, plot and text lines) on a printer that is ready.
  void PrintTo(QPrinter &printer);

protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void SyncTimer();
  void ModelClosed();
  void PrintClick();

  Spectrometer &model_;
  QTimer *timer_;
  TSpecPlot *plot_;
  QPushButton *go_, *stop_;
  QAction *saveAct_, *printAct_, *rangeAct_, *exitAct_, *helpAct_;
  QAction *preferencesMenu_;
  QLabel *objectCaption_, *object_, *magCaption_, *mag_, *seconds_, *count_, *average_, *snr_;
  std::unique_ptr<TSpecRangeDlg> range_;
  using Panel = InstrumentPanel<Spectrometer>;
  bool closingFromModel_ = false;
};

} // namespace stelo
