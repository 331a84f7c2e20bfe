// The photometer panel window "STELO Photometer Control": selectors, buttons, the 10-digit counter and the read-outs of the photometer model, and the aperture dialog.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QDialog>
#include <QImage>
#include <QWidget>

#include "ui/InstrumentPanel.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class QAction;
class QMenuBar;
class QPlainTextEdit;

namespace stelo {

class Photometer;
class PhotometerScope;
class PhotApertureDlg;

// A row of digit images: the "Digit_0.bmp".."Digit_9.bmp", "blank.bmp" and "period.bmp" bitmaps of the program directory,
// or drawn seven-segment digits when they are missing. Only the digits that changed are redrawn.
class TPhotCounter : public QWidget {
  Q_OBJECT
public:
  TPhotCounter(const std::string &pgmDir, int digits, QWidget *parent = nullptr);
  void setText(const std::string &text);
  const std::string &text() const { return text_; }
  bool usesBitmaps() const { return haveBmps_; }
  QSize sizeHint() const override;
  // Digits repainted by the last setText.
  int lastRedrawn() const { return lastRedrawn_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QRect cellRect(int i) const;
  int cellW() const;
  int cellH() const;
  std::string text_;
  int digits_;
  int lastRedrawn_ = 0;
  bool haveBmps_ = false;
  std::array<QImage, 12> bmps_{}; // 0-9, blank, period
};

// "Set Photometer Aperture": a scroll bar 5..150 and the diameter read-out.
class TPhotApertureDlg : public QDialog {
  Q_OBJECT
public:
  TPhotApertureDlg(PhotometerScope &scope, const std::string &pgmDir, QWidget *parent = nullptr);
  ~TPhotApertureDlg() override;

  QScrollBar *scrollBar() const { return bar_; }
  QPushButton *defaultButton() const { return default_; }
  QPushButton *okButton() const { return ok_; }
  QPushButton *cancelButton() const { return cancel_; }
  const PhotApertureDlg &model() const { return *model_; }
  std::string readout() const;

  void reject() override; // "&Cancel" and the close box restore the aperture

private:
  void ScrollBarChange(int pos);
  std::unique_ptr<PhotApertureDlg> model_;
  QScrollBar *bar_;
  TPhotCounter *readout_;
  QPushButton *default_, *ok_, *cancel_;
};

// The panel. It is created once at program start and hidden, not destroyed, when closed. It does not own
// the model: the model keeps the sky rates for the whole run.
class TPhotometer : public QWidget {
  Q_OBJECT
public:
  TPhotometer(Photometer &model, QWidget *parent = nullptr);
  ~TPhotometer() override;

  // The panel hid itself (closed by the student or after the allotment was used up): the telescope panel
  // re-enables its selectors here.
  std::function<void()> OnClosed;

  Photometer &model() { return model_; }
  QTimer *timer() const { return timer_; }
  TPhotCounter *counter() const { return counter_; }
  QPushButton *startButton() const { return start_; }
  QPushButton *stopButton() const { return stop_; }
  QPushButton *recordButton() const { return record_; }
  QPushButton *exitButton() const { return exit_; }
  QPushButton *apertureButton() const { return aperture_; }
  QPushButton *helpButton() const { return help_; }
  QComboBox *filterBox() const { return filter_; }
  QComboBox *secondsBox() const { return seconds_; }
  QComboBox *integrationsBox() const { return integrations_; }
  QComboBox *readingBox() const { return reading_; }
  QLabel *magLabel() const { return mag_; }
  QLabel *skyLabel() const { return sky_; }
  QLabel *meanLabel() const { return mean_; }
  QLabel *snrLabel() const { return snr_; }
  QPlainTextEdit *rawList() const { return raw_; }

  // The timer event (also called by tests instead of waiting for the timer).
  void PhoTimerTimer();
  // Mirrors the model: controls, read-outs, the counter and the timer.
  void Refresh();
  // "&Aperture": runs the aperture dialog modally (tests may use the returned dialog without exec).
  void ApertureClick();

protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void SyncTimer();
  void ModelClosed();

  Photometer &model_;
  QTimer *timer_;
  TPhotCounter *counter_;
  QComboBox *filter_, *seconds_, *integrations_, *reading_;
  QLabel *readingLabel_;
  QPushButton *start_, *stop_, *record_, *exit_, *aperture_, *help_;
  QAction *recordAction_, *exitAction_;
  QLabel *elapsed_, *completed_, *mean_, *snr_, *sky_, *mag_, *identity_, *date_, *jd_;
  QPlainTextEdit *raw_;
  bool updating_ = false;
  using Panel = InstrumentPanel<Photometer>;
  bool closingFromModel_ = false;
};

} // namespace stelo
