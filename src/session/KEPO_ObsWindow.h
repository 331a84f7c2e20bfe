// The main window: the observatory building with its menus, picture, dome and switch panels; shows the Environment model.
#pragma once

#include <QCursor>
#include <QMainWindow>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "session/KEPO_Obs.h"

class QAction;

namespace stelo {
class ObsLabPhotometerScope;
class Photometer;
class TPhotometer;
class ObsLabSpectrometerScope;
class Spectrometer;
class TSpectrometer;
class TRsltsListForm1;
class SpClassify;
class TSpClassify;
class SpectrumEngine;
class TSpectrumEngine;
} // namespace stelo
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace stelo {

class Prompter;
class Platform;
class SoundPlayer;
class WebBrowser;
class TObsrvtry;
class TRadioLab;
class TEnvironment1;

// The 632 x 434 picture: logo, titles, the dome or the radio telescope view, by the model's stage.
class TObsPicture : public QWidget {
  Q_OBJECT
public:
  TObsPicture(TEnvironment1 &owner, QWidget *parent = nullptr);
  // The picture as drawn now (for tests and printing).
  QImage Render();

protected:
  void paintEvent(QPaintEvent *) override;

private:
  void Draw(QPainter &p);
  TEnvironment1 &owner_;
};

class TEnvironment1 : public QMainWindow {
  Q_OBJECT
public:
  // sound and web may be null: the window then uses Qt Multimedia and the desktop's browser.
  TEnvironment1(Prompter &prompter, Platform &platform, QWidget *parent = nullptr, SoundPlayer *sound = nullptr,
                WebBrowser *web = nullptr);
  ~TEnvironment1() override;

  // Runs the start-up; false when the application must end.
  bool StartUp();
  Environment &model() { return env_; }

  // Menu entries by their caption (with the "&"), for tests and for later windows.
  QAction *action(const std::string &caption) const;
  QMenu *menu(const std::string &caption) const;

  // Panel widgets and timers, for tests.
  QPushButton *openButton() const { return openBtn_; }
  QPushButton *closeButton() const { return closeBtn_; }
  QPushButton *opticalSwitch() const { return opticalBtn_; }
  QPushButton *radioSwitch() const { return radioBtn_; }
  QLabel *statusLabel() const { return statusLabel_; }
  QTimer *titleTimer() const { return titleTimer_; }
  QTimer *scopeTimer() const { return scopeTimer_; }
  QTimer *domeTimer() const { return domeTimer_; }
  QTimer *timer1m() const { return timer1m_; }
  QTimer *timer4m() const { return timer4m_; }
  TObsPicture *picture() const { return picture_; }
  // The telescope panel (created when a telescope is first selected); null before.
  TObsrvtry *telescopePanel() const { return obsrvtry_; }
  // The radio telescope panel (created when the radio telescope is first shown); null before.
  TRadioLab *radioPanel() const { return radio_; }
  // The one results list window of the run (made at the first use).
  TRsltsListForm1 &Results();
  // The photometer and its window, made when the photometer is first opened; null before.
  Photometer *photometer() const { return photometer_.get(); }
  TPhotometer *photometerWindow() const { return photometerWindow_.get(); }
  // The spectrometer and its window, made when the spectrometer is first opened; null before.
  Spectrometer *spectrometer() const { return spectrometer_.get(); }
  TSpectrometer *spectrometerWindow() const { return spectrometerWindow_.get(); }
  // The classification tool and the spectrum measuring engine with their windows, made at their first use.
  SpClassify &Classify();
  TSpClassify &ClassifyWindow();
  SpectrumEngine &Engine();
  TSpectrumEngine &EngineWindow();
  // Opens an instrument of the telescope panel ("Access").
  void OpenInstrument(int instIndex);
  // The crosshair cursors of the sky views ("WtXHAIR.CUR") and the analysis displays ("XPXHAIR.CUR").
  const QCursor &whiteCrosshair() const { return whiteCross_; }
  const QCursor &blackCrosshair() const { return blackCross_; }
  // The naked-eye sky drawn through the slit.
  const QImage &nakedEyeSky() const { return sky_; }

  void Login1Click();
  void Options1Click();
  void SaveUpdates1Click();

  // Runs a model command and then shows the model's state (menus, panels, timers, picture).
  template <class F> void Run(F &&command) {
    command();
    SyncFromModel();
  }
  void SyncFromModel();

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  QMenu *addMenu(QMenu *parent, const std::string &caption);
  QAction *addAction(QMenu *menu, const std::string &caption, std::function<void()> handler = {});
  void SyncTimer(QTimer *timer, const TimerRec &rec, int &starts);
  void WireHooks();
  // The pulsar analysis tools of the "&Tools" menu, on the radio panel's analysis window.
  void WirePulsarTools();
  // "&Spectral Classification" and "Spectrum &Measuring" of the "&Tools" menu.
  void WireSpectraTools();
  // The radio panel, made (not shown) at its first use.
  TRadioLab &RadioPanel();
  TObsrvtry &Telescope();
  // Opens the options dialog on the stores; true when it was closed with OK.
  bool RunOptionsDialog();

  Prompter &prompter_;
  Platform &platform_;
  Environment env_;
  std::unique_ptr<SoundPlayer> ownSound_;
  std::unique_ptr<WebBrowser> ownWeb_;
  SoundPlayer *sound_ = nullptr;
  std::map<std::string, QAction *> actions_;
  std::map<std::string, QMenu *> menus_;
  TObsPicture *picture_ = nullptr;
  QWidget *panel_ = nullptr;
  QPushButton *openBtn_ = nullptr, *closeBtn_ = nullptr, *opticalBtn_ = nullptr, *radioBtn_ = nullptr;
  QLabel *lampOpen_ = nullptr, *lampClosed_ = nullptr, *lampOpening_ = nullptr, *lampClosing_ = nullptr;
  QLabel *opticalLabel_ = nullptr, *radioLabel_ = nullptr, *statusLabel_ = nullptr;
  QTimer *titleTimer_ = nullptr, *scopeTimer_ = nullptr, *domeTimer_ = nullptr, *timer1m_ = nullptr,
         *timer4m_ = nullptr;
  int titleStarts_ = 0, scopeStarts_ = 0, domeStarts_ = 0, t1Starts_ = 0, t4Starts_ = 0;
  QCursor whiteCross_{Qt::CrossCursor}, blackCross_{Qt::CrossCursor};
  std::unique_ptr<TRsltsListForm1> results_;
  std::unique_ptr<ObsLabPhotometerScope> photometerScope_;
  std::unique_ptr<Photometer> photometer_;
  std::unique_ptr<TPhotometer> photometerWindow_;
  std::unique_ptr<ObsLabSpectrometerScope> spectrometerScope_;
  std::unique_ptr<Spectrometer> spectrometer_;
  std::unique_ptr<TSpectrometer> spectrometerWindow_;
  std::unique_ptr<SpClassify> classify_;
  std::unique_ptr<TSpClassify> classifyWindow_;
  std::unique_ptr<SpectrumEngine> engine_;
  std::unique_ptr<TSpectrumEngine> engineWindow_;
  std::function<void(int)> instrumentFallback_;
  TObsrvtry *obsrvtry_ = nullptr;
  TRadioLab *radio_ = nullptr;
  QImage sky_;
  bool syncing_ = false;
};

} // namespace stelo
