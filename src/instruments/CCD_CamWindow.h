// The camera windows "STELO CCD Camera Control" (TCCDCam) and "STELO Infrared CCD Camera Control" (TIRCam): switches, exposure entry, read-outs, the image display and the menus.
#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "ui/InstrumentPanel.h"

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace stelo {

class Camera;

// The image display: the camera's display picture stretched to the area; black without an image.
class TCameraImage : public QWidget {
  Q_OBJECT
public:
  explicit TCameraImage(const Camera &model, QWidget *parent = nullptr);
  QSize sizeHint() const override { return {512, 512}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  const Camera &model_;
};

// The window of either camera. Created once and hidden, not destroyed, when closed; it does not own the model.
class TCameraWindow : public QWidget {
  Q_OBJECT
public:
  explicit TCameraWindow(Camera &model, QWidget *parent = nullptr);
  ~TCameraWindow() override;

  // The window hid itself.
  std::function<void()> OnClosed;
  // "&Information...": shows the lines in the list window with the caption (modal).
  std::function<void(const std::string &caption, const std::vector<std::string> &lines)> ShowInformation;

  Camera &model() { return model_; }
  QTimer *exposureTimer() const { return exposureTimer_; }
  QTimer *requestTimer() const { return requestTimer_; }
  QPushButton *startButton() const { return start_; }
  QPushButton *stopButton() const { return stop_; }
  QLineEdit *exposureEdit() const { return exposure_; }
  QAction *saveAction() const { return saveAct_; }
  QAction *infoAction() const { return infoAct_; }
  QAction *exitAction() const { return exitAct_; }
  QAction *helpAction() const { return helpAct_; }
  QLabel *statusLabel() const { return status_; }
  QLabel *infoLabel() const { return info_; }
  TCameraImage *imageView() const { return image_; }
  QRadioButton *filterButton(int i) const { return filters_.at(static_cast<size_t>(i)); }
  QRadioButton *gainButton(int i) const { return gains_.at(static_cast<size_t>(i)); }
  QRadioButton *minutesButton() const { return minutes_; }

  // The timer events (also called by tests instead of waiting).
  void ExposureTimerTimer();
  void RequestTimerTimer();
  // Mirrors the model: controls, read-outs and the timers.
  void Refresh();

protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void SyncTimers();
  void ModelClosed();

  Camera &model_;
  QTimer *exposureTimer_, *requestTimer_;
  TCameraImage *image_;
  QPushButton *start_, *stop_;
  QLineEdit *exposure_;
  QRadioButton *minutes_, *seconds_;
  std::vector<QRadioButton *> filters_, gains_;
  QButtonGroup *filterGroup_, *gainGroup_;
  QLabel *timerMin_, *timerSec_, *width_, *height_, *status_, *info_;
  QAction *saveAct_, *infoAct_, *exitAct_, *helpAct_;
  using Panel = InstrumentPanel<Camera>;
  bool closingFromModel_ = false;
  bool syncing_ = false;
};

// "STELO CCD Camera Control".
class TCCDCam : public TCameraWindow {
  Q_OBJECT
public:
  explicit TCCDCam(Camera &model, QWidget *parent = nullptr) : TCameraWindow(model, parent) {}
};

// "STELO Infrared CCD Camera Control".
class TIRCam : public TCameraWindow {
  Q_OBJECT
public:
  explicit TIRCam(Camera &model, QWidget *parent = nullptr) : TCameraWindow(model, parent) {}
};

} // namespace stelo
