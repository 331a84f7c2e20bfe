// The spectrum measuring engine's window "STELO Spectrum Measuring Engine": the plot with the comparison lines, the z slider and the read-outs.
#pragma once

#include <functional>

#include <QDialog>
#include <QMainWindow>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;

namespace stelo {

class KeypadRepeat;

class SpectrumEngine;

// The plot: 600 x 200 pixels at (26, 220), y up.
class TSpecMeasPlot : public QWidget {
  Q_OBJECT
public:
  explicit TSpecMeasPlot(SpectrumEngine &model, QWidget *parent = nullptr);
  QSize sizeHint() const override { return {650, 250}; }
  // The right button's release: shows "Comparison Line Data" (modal unless tests ask otherwise).
  std::function<void(int line)> OnLineIdentified;

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

private:
  SpectrumEngine &model_;
};

// "Select Lines for Z Measurement".
class TZLinesSelect : public QDialog {
  Q_OBJECT
public:
  TZLinesSelect(SpectrumEngine &model, QWidget *parent = nullptr);
  QListWidget *list() const { return list_; }
  void SelectClick();

private:
  SpectrumEngine &model_;
  QListWidget *list_;
};

// "Set Wavelength Range".
class TZoomDlg : public QDialog {
  Q_OBJECT
public:
  TZoomDlg(SpectrumEngine &model, QWidget *parent = nullptr);
  double minimum() const;
  double maximum() const;
  QScrollBar *minBar() const { return minBar_; }
  QScrollBar *maxBar() const { return maxBar_; }

private:
  void Refresh();
  SpectrumEngine &model_;
  QScrollBar *minBar_, *maxBar_;
  QLabel *minText_, *maxText_;
};

class TSpectrumEngine : public QMainWindow {
  Q_OBJECT
public:
  explicit TSpectrumEngine(SpectrumEngine &model, QWidget *parent = nullptr);

  std::function<void()> ShowMainWindow;
  // Dialogs run modal by default; tests set this to false and drive them.
  bool ModalDialogs = true;

  SpectrumEngine &model() { return model_; }
  TSpecMeasPlot *plot() const { return plot_; }
  QSlider *slider() const { return slider_; }
  QCheckBox *coarseBox() const { return coarse_; }
  QAction *recordAction() const { return recordAct_; }
  QAction *clearAction() const { return clearAct_; }
  QLabel *zMantissa() const { return zMant_; }
  QLabel *zExponent() const { return zExp_; }
  QLabel *titleLabel() const { return title_; }
  QPushButton *zoomButton() const { return zoom_; }
  QPushButton *leftButton() const { return left_; }
  QPushButton *rightButton() const { return right_; }

  void Refresh();
  void SelectLinesClick();
  void ZoomClick();

protected:
  void showEvent(QShowEvent *) override;
  void closeEvent(QCloseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void keyReleaseEvent(QKeyEvent *) override;

private:
  SpectrumEngine &model_;
  TSpecMeasPlot *plot_;
  QSlider *slider_;
  QCheckBox *coarse_;
  QAction *recordAct_, *clearAct_, *exitAct_;
  QLabel *wavelength_, *intensity_, *title_, *zMant_, *zExp_;
  QPushButton *reset_, *zoom_, *left_, *right_;
  KeypadRepeat *keys_;
  bool updating_ = false;
};

} // namespace stelo
