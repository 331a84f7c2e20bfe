// Shared rig of the multi-channel spectrometer tests: default options, a telescope stand-in with a hand-made field whose objects carry picture positions, and a scripted prompter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundations/PathUt.h"
#include "foundations/Platform.h"
#include "instruments/MltSpCtl.h"
#include "session/Options.h"
#include "sky/Star_Cat.h"
#include "telescope/SkyView.h"
#include "ui/Prompter.h"
#include "ui/Sound.h"

namespace stelo::test {

class FakeMultiSpecScope : public MultiSpecScope {
public:
  explicit FakeMultiSpecScope(Prompter &prompter) : field("\\nonexistent-stelo-cat\\", prompter, true) {}

  NewGSCFieldObj field;
  int scope = 2; // the 4 m telescope
  std::vector<MultiSpecMark> marks;
  bool selecting = false;
  bool driveEnabled = true, menuItem = false, mainMenus = true;
  int restores = 0, redraws = 0;

  int ScopeIndex() const override { return scope; }
  GSCFieldObj *InstrumentField() override { return &field; }
  void ShowMarks(const std::vector<MultiSpecMark> &m, bool s) override {
    marks = m;
    selecting = s;
    ++redraws;
  }
  void EnableDriveButton(bool on) override { driveEnabled = on; }
  void ShowMultiSpecMenuItem(bool on) override { menuItem = on; }
  void RestoreControls() override { ++restores; }
  void EnableMainMenus(bool on) override { mainMenus = on; }

  // A star of the star list at a picture position; its index.
  int addStar(const std::string &name, double x, double y, float v, SpectralTypeCode code) {
    FieldStarRec s;
    s.name = name;
    s.ra = 13.0 + x * 1e-5;
    s.dec = 28.0 - y * 1e-4;
    s.vMag = v;
    s.kind = kKindStar;
    s.spectralCode = code;
    s.screenX = x;
    s.screenY = y;
    field.stars.push_back(s);
    return static_cast<int>(field.stars.size()) - 1;
  }
  // A galaxy of the galaxy list at a picture position; its index.
  int addGalaxy(const std::string &name, double x, double y, float mag, float z, float T) {
    FieldGalaxyRec g;
    g.name = name;
    g.ra = 13.0 + x * 1e-5;
    g.dec = 28.0 - y * 1e-4;
    g.mag = mag;
    g.bMinusV = 0.9f;
    g.majorDiam = 1.0f;
    g.minorDiam = 0.7f;
    g.z = z;
    g.T = T;
    g.screenX = x;
    g.screenY = y;
    field.galaxies.push_back(g);
    return static_cast<int>(field.galaxies.size()) - 1;
  }
};

struct MultiSpecRig {
  FakePlatform platform;
  ScriptedPrompter prompter;
  NullSound sound;
  OptsRec opts;
  std::unique_ptr<FakeMultiSpecScope> scope;
  std::unique_ptr<MultiSpecControl> ctl;

  explicit MultiSpecRig(uint64_t seed = 4242, const std::string &programDir = ProgramPath(STELO_PROGRAM_DIR)) {
    OptsObj store(prompter, platform);
    store.SetDefaults();
    opts = store.Opts();
    prompter.clear();
    opts.PgmDir = programDir;
    opts.SpIndxPath = programDir + "SPECTRA\\JSPECT2\\JSPEC2.SPI";
    opts.GlxySpecPath = programDir + "SPECTRA\\GALAXIES\\";
    opts.QSOSp = "QSOSPECT.DAT";
    opts.UserDir = programDir;
    opts.SpBase = 50;
    opts.SpTimer = 1;
    scope = std::make_unique<FakeMultiSpecScope>(prompter);
    ctl = std::make_unique<MultiSpecControl>(opts, *scope, prompter, &sound, seed);
  }

  void open() {
    ctl->Show();
    ctl->Activate();
    ctl->SelectObjects();
    prompter.clear();
  }
  void pickStar(int index) { ctl->LeftClick(0, 0, FieldPick{0, index}); }
  void pickGalaxy(int index) { ctl->LeftClick(0, 0, FieldPick{1, index}); }
  void pickSky(double x, double y) { ctl->LeftClick(x, y, FieldPick{}); }
  // "&Init" with the minutes, "&Go", ticks until the exposure ends (or `ticks` of them), then the spectra.
  void expose(const std::string &minutes, int ticks = 1 << 30) {
    ASSERT_TRUE(ctl->Init(minutes));
    ctl->Go();
    for (int i = 0; i < ticks && ctl->TimerOn; ++i) {
      ctl->tick();
      ctl->AfterTick();
    }
    if (ctl->TimerOn) ctl->Stop();
  }
};

} // namespace stelo::test
