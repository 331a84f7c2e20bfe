// A camera on a fake telescope, with the local catalogue service on a loopback port.
#pragma once

#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "ConeServer.h"
#include "ScratchDir.h"
#include "foundations/DateTime.h"
#include "foundations/PathUt.h"
#include "foundations/Platform.h"
#include "instruments/CCD_Cam.h"
#include "session/Login.h"
#include "session/Options.h"
#include "ui/Prompter.h"
#include "ui/Sound.h"

namespace stelo::test {

// The options of a fresh installation (no option file).
inline OptsRec DefaultCameraOpts() {
  ScriptedPrompter prompter;
  FakePlatform platform;
  OptsObj store(prompter, platform);
  store.SetDefaults();
  return store.Opts();
}

class FakeCameraScope : public CameraScope {
public:
  int scopeIndex = 1;
  Extended ra = 3.79L, dec = 24.1L;
  double serial = EncodeDateSerial(2026, 12, 13) + 0.25;
  Extended zone = 0;
  double ccdW = 18.3, ccdH = 18.3, irW = 15.2, irH = 15.2;
  std::optional<FieldStarRec> centre;
  std::vector<FieldStarRec> moving; // pairs of kind-2 records
  Extended movingFrom = 0, movingTo = 0;
  int *allot = nullptr;
  int driveOn = 0, driveOff = 0, restored = 0, menuShown = 0, menuHidden = 0;
  const QImage *galaxies = nullptr;
  double picX = 0, picY = 0, viewArcmin = 15;

  int ScopeIndex() const override { return scopeIndex; }
  Extended PointRA() const override { return ra; }
  Extended PointDec() const override { return dec; }
  std::optional<FieldStarRec> CenterObject() override { return centre; }
  double ClockSerial() const override { return serial; }
  Extended ClockZoneOffset() const override { return zone; }
  Extended ClockJD() const override { return zone + static_cast<Extended>(serial) + JDOffset; }
  double FrameWidthArcmin(CameraKind k) const override { return k == CameraKind::IR ? irW : ccdW; }
  double FrameHeightArcmin(CameraKind k) const override { return k == CameraKind::IR ? irH : ccdH; }
  const QImage *GalaxyPicture(double &x, double &y, double &view) override {
    x = picX;
    y = picY;
    view = viewArcmin;
    return galaxies;
  }
  std::vector<FieldStarRec> MovingObjects(Extended a, Extended b) override {
    movingFrom = a;
    movingTo = b;
    return moving;
  }
  int *AllotCounter() override { return allot; }
  void EnableDriveButton(bool on) override { ++(on ? driveOn : driveOff); }
  void ShowCameraMenuItem(CameraKind, bool on) override { ++(on ? menuShown : menuHidden); }
  void RestoreControls() override { ++restored; }
};

// A camera with a scratch student directory and, when asked, a catalogue service on a loopback port.
struct CameraRig {
  std::filesystem::path dir;
  OptsRec opts = DefaultCameraOpts();
  ScriptedPrompter prompter;
  NullSound sound;
  LoginRec login;
  FakeCameraScope scope;
  std::unique_ptr<ConeServer> server;
  std::unique_ptr<Camera> camera;
  int changed = 0, closed = 0;

  explicit CameraRig(CameraKind kind = CameraKind::CCD, bool withServer = true, uint64_t seed = 777) {
    dir = ScratchDir("stelo_camera");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    opts.UserDir = ProgramPath(dir.string());
    opts.TestMode = false;
    if (withServer) {
      server = std::make_unique<ConeServer>(""); // modelled stars only: the same on every machine
      if (server->Start("127.0.0.1", 0))
        opts.USNOCatURL = "http://127.0.0.1:" + std::to_string(server->Port()) + "/cgi-bin/vo_cone.cgi?";
    } else {
      opts.USNOCatURL = "http://127.0.0.1:9/cgi-bin/vo_cone.cgi?"; // nothing listens there
    }
    login.Name1 = "Ann";
    login.Name2 = "Bob";
    camera = std::make_unique<Camera>(kind, opts, scope, prompter, &sound, nullptr, &login, seed);
    camera->OnChanged = [this] { ++changed; };
    camera->OnClosed = [this] { ++closed; };
  }
  ~CameraRig() {
    camera.reset();
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Start, count down, wait for the catalogue and make the image, as the window's timers would.
  bool Expose(const std::string &exposure = "10") {
    camera->ExposureText = exposure;
    camera->Start();
    if (!camera->ExposureTimerOn) return false;
    for (int i = 0; i < 100000 && camera->ExposureTimerOn; ++i) camera->tick();
    for (int i = 0; i < 3000 && camera->RequestTimerOn; ++i) {
      camera->RequestTick();
      if (camera->RequestTimerOn) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return camera->AfterTick();
  }
};

} // namespace stelo::test
