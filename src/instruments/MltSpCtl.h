// The multi-channel spectrometer's control: objects and sky points selected in the telescope view, one exposure for all of them, the signal-to-noise estimate, and the hand-over of each selection's spectrum to the list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundations/Extended.h"
#include "instruments/MltSpDsp.h"
#include "instruments/PhotMath.h"
#include "sky/Star_Cat.h"

namespace stelo {

class Prompter;
class SoundPlayer;
class ObsLab;
struct OptsRec;
struct MultiSpecMark;

// What the multi-channel spectrometer needs from the optical telescope panel.
class MultiSpecScope {
public:
  virtual ~MultiSpecScope() = default;
  virtual int ScopeIndex() const = 0;
  // The loaded instrument field (its stars and galaxies carry their picture positions); may be null.
  virtual GSCFieldObj *InstrumentField() = 0;
  // The view's selection marks and selection mode; the view redraws.
  virtual void ShowMarks(const std::vector<MultiSpecMark> &marks, bool selecting) = 0;
  virtual void EnableDriveButton(bool on) = 0;
  virtual void ShowMultiSpecMenuItem(bool on) = 0;
  virtual void RestoreControls() = 0;
  virtual void EnableMainMenus(bool on) = 0;
};

// The telescope panel model as the multi-channel spectrometer sees it.
class ObsLabMultiSpecScope : public MultiSpecScope {
public:
  explicit ObsLabMultiSpecScope(ObsLab &lab) : lab_(lab) {}
  std::function<void(bool)> OnDriveButton;
  std::function<void(bool)> OnMenuItem;
  std::function<void(bool)> OnMainMenus;

  int ScopeIndex() const override;
  GSCFieldObj *InstrumentField() override;
  void ShowMarks(const std::vector<MultiSpecMark> &marks, bool selecting) override;
  void EnableDriveButton(bool on) override;
  void ShowMultiSpecMenuItem(bool on) override;
  void RestoreControls() override;
  void EnableMainMenus(bool on) override;

private:
  ObsLab &lab_;
};

// Which controls of the control window are enabled; the window mirrors these after every model call.
struct MultiSpecControls {
  bool selectObjects = true, clearObjects = false, init = false, go = false, stop = false, viewSave = false;
  bool objectsMenu = true; // "&Objects" (closing is allowed only while it is enabled)
  bool help = false;
};

// The control window "KEPO Multi-Channel Spectrometer Control" without widgets. The window owns the QTimer:
// while TimerOn it calls tick() every TimerInterval() ms and, after the tick has returned, AfterTick().
class MultiSpecControl {
public:
  static constexpr const char *Caption = "KEPO Multi-Channel Spectrometer Control";

  MultiSpecControl(OptsRec &opts, MultiSpecScope &scope, Prompter &prompter, SoundPlayer *sound = nullptr,
                   uint64_t seed = 0);

  // --- selections ---
  std::vector<FieldStarRec> SelectionList;
  bool Selecting = false; // the selection mode and its light "Select:"
  int Highlighted = -1;
  bool FirstSelectMessage = true;

  // --- exposure ---
  Extended ExposureMinutes = 1.0;
  std::string ExposureText = "1.00";
  int32_t ExposureSecs = 60;
  Extended Remaining = 0, Elapsed = 0;
  bool TimerOn = false, Visible = false, TimerRed = false;
  Extended C = 0, ObjRate = 0, SkyRate = 0;
  std::string TimerText = "0:00", SNText = "0", ObjectsText = "0";
  MultiSpecControls Controls;

  // The spectra.
  MSpecListObj List;
  MSpecSources Sources;

  // --- hooks ---
  std::function<void()> OnChanged;       // read-outs or controls changed
  std::function<void()> OnShowList;      // the list window is to be shown
  std::function<void()> OnClosed;        // the window hid itself
  std::function<void()> OnHelp;

  int TimerInterval() const { return 1000; }

  // --- selections (the telescope view's clicks, picture pixels) ---
  // The selection nearest to (x, y) strictly within radius pixels, or -1.
  int FindSelection(double x, double y, double radius) const;
  void AddSelection(const FieldStarRec &record);
  void RemoveSelection(int index);
  // redraw: false while the view itself is reloading its field (it drops its marks on its own).
  void ClearSelections(bool redraw = true);
  // A left click: pick.kind 0 the field's star pick.index, 1 its galaxy pick.index, else empty sky.
  void LeftClick(double x, double y, const FieldPick &pick);
  // A right click: the question about removing the selection under the point.
  void RightClick(double x, double y);
  // "Select &Objects...".
  void SelectObjects();
  // "&Clear Objects...".
  void ClearObjects();
  // The numbers of the marks.
  int NumberOf(int index) const { return List.BaseNumber + index; }
  std::vector<MultiSpecMark> Marks() const;

  // --- exposure ---
  // "&Init": false after the invalid-exposure message.
  bool Init(const std::string &exposureText);
  void Go();
  // "&Stop" (asks when the exposure is cut short); also the end of an exposure.
  void Stop();
  void tick();
  // After a tick has returned: ends the exposure when the tick reached its end.
  void AfterTick();
  // "&View/Save Spectra...".
  void ViewSaveSpectra();

  // --- window life cycle ---
  void Show();
  void Activate();
  bool CloseQuery();
  void Close();
  // The telescope's limiting magnitude term BaseMag + ScopeFctr.
  Extended LimitTerm() const;

  OptsRec &opts() { return opts_; }

private:
  void Changed();
  void Redraw();
  void PrepareEstimate();
  void Finish();
  static std::string ClockText(Extended seconds);

  OptsRec &opts_;
  MultiSpecScope &scope_;
  Prompter &prompter_;
  SoundPlayer *sound_;
  PoissonDeviate rng_;
  bool finishPending_ = false;
};

} // namespace stelo
