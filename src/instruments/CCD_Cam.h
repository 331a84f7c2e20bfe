// The CCD camera and the infrared camera without widgets: filters, gain, exposure countdown, the catalogue request, the synthesised image, its display stretch and its FITS file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "foundations/Extended.h"
#include "instruments/CCD_Img.h"
#include "instruments/ImageFiles.h"
#include "sky/Star_Cat.h"

namespace stelo {

class Prompter;
class SoundPlayer;
class LogFileObj;
class ObsLab;
class TOrbitList;
class UniformRandom;
struct OptsRec;
struct LoginRec;

enum class CameraKind { CCD = 0, IR = 1 };

// What a camera needs from the optical telescope panel.
class CameraScope {
public:
  virtual ~CameraScope() = default;
  virtual int ScopeIndex() const = 0;    // 0..2
  virtual Extended PointRA() const = 0;  // hours
  virtual Extended PointDec() const = 0; // degrees
  virtual std::optional<FieldStarRec> CenterObject() = 0;
  // The observatory clock: its local day serial, UT minus local (days) and Julian date.
  virtual double ClockSerial() const = 0;
  virtual Extended ClockZoneOffset() const = 0;
  virtual Extended ClockJD() const = 0;
  // Frame width and height of a camera in arc minutes.
  virtual double FrameWidthArcmin(CameraKind kind) const = 0;
  virtual double FrameHeightArcmin(CameraKind kind) const = 0;
  // The telescope view's picture with its galaxies, the pointing's pixel in it and the view's field
  // (arc minutes); null when the view drew no galaxy.
  virtual const QImage *GalaxyPicture(double &x, double &y, double &viewArcmin) = 0;
  // The galaxies of the telescope view's field that have their own pictures (none by default).
  virtual std::vector<FieldGalaxyRec> PicturedGalaxies() { return {}; }
  // The moving objects of the instrument field between two Julian dates: two records each (start, end).
  virtual std::vector<FieldStarRec> MovingObjects(Extended jdStart, Extended jdEnd) = 0;
  // The variable stars of the instrument field with their magnitudes in a CCD filter (none by default).
  virtual std::vector<FieldStarRec> VariableStars(int /*filter*/) { return {}; }
  virtual int *AllotCounter() = 0;
  virtual void EnableDriveButton(bool on) = 0;
  virtual void ShowCameraMenuItem(CameraKind kind, bool on) = 0;
  virtual void RestoreControls() = 0;
};

// The telescope panel model as the cameras see it.
class ObsLabCameraScope : public CameraScope {
public:
  explicit ObsLabCameraScope(ObsLab &lab) : lab_(lab) {}
  std::function<void(bool)> OnDriveButton;
  std::function<void(CameraKind, bool)> OnCameraMenuItem;
  // The asteroids of the field for an exposure interval (set by the orbit unit; empty: none).
  std::function<std::vector<FieldStarRec>(Extended jdStart, Extended jdEnd)> OnMovingObjects;

  int ScopeIndex() const override;
  Extended PointRA() const override;
  Extended PointDec() const override;
  std::optional<FieldStarRec> CenterObject() override;
  double ClockSerial() const override;
  Extended ClockZoneOffset() const override;
  Extended ClockJD() const override;
  double FrameWidthArcmin(CameraKind kind) const override;
  double FrameHeightArcmin(CameraKind kind) const override;
  const QImage *GalaxyPicture(double &x, double &y, double &viewArcmin) override;
  std::vector<FieldGalaxyRec> PicturedGalaxies() override;
  std::vector<FieldStarRec> MovingObjects(Extended jdStart, Extended jdEnd) override;
  std::vector<FieldStarRec> VariableStars(int filter) override;
  int *AllotCounter() override;
  void EnableDriveButton(bool on) override;
  void ShowCameraMenuItem(CameraKind kind, bool on) override;
  void RestoreControls() override;

private:
  ObsLab &lab_;
};

// The asteroids of the list in a camera frame centred on (raHours, decDeg) of the given half-size, for an exposure
// from jdStart to jdEnd: two consecutive kind-2 records each, the start and the end position. An asteroid counts
// when its start lies in the frame's catalogue area and it is not fainter than the list's asteroid limit.
std::vector<FieldStarRec> FrameAsteroids(TOrbitList &list, double raHours, double decDeg, double halfSizeArcmin,
                                         Extended jdStart, Extended jdEnd);

// Which controls are enabled; the window mirrors these after every model call.
struct CameraControls {
  bool start = true, stop = false, save = false, help = false;
};

// One camera's image: pixels, field, renderer state, files, display.
struct CCDImageObj {
  CCDImageObj(Prompter &prompter, bool infrared);
  ImgArrayObj Pixels;
  std::unique_ptr<CCDFieldObj> Field;
  FITSFileObj FITS;
  std::unique_ptr<BMPFileObj> BMP;
  QImage Display; // 8-bit palette picture
  HistogramObj Histogram;
  StretchBounds Stretch;
  bool Ready = false; // an image was synthesised
};

// The camera. The window owns two QTimers: the exposure timer (1000 ms) while ExposureTimerOn, calling tick(),
// and the request timer (1000 ms) while RequestTimerOn, calling RequestTick(); after either returns it calls
// AfterTick(), which shows messages and makes the image.
class Camera {
public:
  Camera(CameraKind kind, OptsRec &opts, CameraScope &scope, Prompter &prompter, SoundPlayer *sound = nullptr,
         LogFileObj *log = nullptr, const LoginRec *login = nullptr, uint64_t seed = 0);
  ~Camera();
  Camera(const Camera &) = delete;
  Camera &operator=(const Camera &) = delete;

  static constexpr const char *CCDCaption = "STELO CCD Camera Control";
  static constexpr const char *IRCaption = "STELO Infrared CCD Camera Control";
  const CameraKind Kind;
  bool Infrared() const { return Kind == CameraKind::IR; }
  const char *Caption() const { return Infrared() ? IRCaption : CCDCaption; }
  // The filter switch's items and the gain switch's values.
  std::vector<std::string> FilterItems() const;
  std::vector<int> GainValues() const;
  static std::string FilterName(bool infrared, int filter); // FITS FILTER value

  // --- state ---
  int32_t Exposure = 0;   // seconds
  bool Minutes = false;   // the entry is in minutes
  int Gain = 1;
  int Filter = 0;
  int32_t Countdown = 0;
  Extended StartRA = 0, StartDec = 0, StartJD = 0;
  bool ImageShown = false, Saved = true;
  bool Visible = false;
  bool ExposureTimerOn = false, RequestTimerOn = false;
  bool TimerOn = false; // either timer runs (for the panel life cycle)
  std::string ExposureText = "0";
  std::string StatusText, TimerMinutesText = "0", TimerSecondsText = "0", WidthText, HeightText;
  CameraControls Controls;
  std::unique_ptr<CCDImageObj> Image;

  // --- hooks ---
  std::function<void()> OnChanged;  // read-outs, controls or the image changed
  std::function<void()> OnClosed;   // the model closed the window
  std::function<void()> OnHelp;
  // The information window: shown with a title and text, hidden.
  std::function<void(const std::string &title, const std::string &text)> ShowInfo;
  std::function<void()> HideInfo;
  // Queues a call for the main thread (the request thread's information window); empty: such calls are dropped.
  std::function<void(std::function<void()>)> Post;
  // Makes sure a catalogue service answers at the options' URL (starts the local one when needed).
  std::function<void()> EnsureCatalogService;
  // The options file is written again (after a new catalogue path).
  std::function<void()> OnOptionsChanged;

  // --- operations ---
  void Show();
  void Activate() {}
  bool CloseQuery();
  void Close();
  bool Exit();
  // Switches and the entry.
  void SetFilter(int f);
  void SetGain(int g);
  void SetMinutes(bool minutes);
  // "&Start".
  void Start();
  // "&Cancel" / "S&top".
  void Cancel();
  void tick();
  void RequestTick();
  // After a tick: makes the image when the catalogue has come in. True when something happened.
  bool AfterTick();
  // "&Save Image...".
  bool Save();
  // "&Information..." lines and caption.
  std::vector<std::string> Information() const;
  std::string InformationCaption() const { return Infrared() ? "IR Camera Parameters" : "CCD Camera Parameters"; }
  void Help();

  // The header values of the current image.
  FITSHeaderValues HeaderValues() const;
  // The file name stem of a save (object name or the unknown object's ID).
  std::string SaveBaseName() const;
  const CameraRec &Record() const;
  // Makes the image from the field's star list now (the end of an exposure).
  void MakeImage();

  OptsRec &opts() { return opts_; }
  CameraScope &scope() { return scope_; }

private:
  void Changed();
  void ShowTimer();
  void FieldSizes();
  bool CheckCatalogue();
  void Beep(bool warning);

  OptsRec &opts_;
  CameraScope &scope_;
  Prompter &prompter_;
  SoundPlayer *sound_;
  LogFileObj *log_;
  const LoginRec *login_;
  uint64_t seed_;
  bool finishPending_ = false;
  std::optional<FieldStarRec> centreAtStart_;
};

} // namespace stelo
