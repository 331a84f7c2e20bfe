// Shared rig of the spectrometer tests: default options, a telescope stand-in with a hand-made field, a scripted prompter and a hand-driven millisecond counter.
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "foundations/PathUt.h"
#include "foundations/Platform.h"
#include "instruments/Spctrmtr.h"
#include "session/Options.h"
#include "sky/Star_Cat.h"
#include "ui/Prompter.h"
#include "ui/Sound.h"

namespace stelo::test {

// The telescope panel as the spectrometer sees it: a pointing and a field; the centre object is the
// nearest field object within 30 arc seconds of the pointing, or the one the test sets.
class FakeSpecScope : public SpectrometerScope {
public:
  explicit FakeSpecScope(Prompter &prompter) : field("\\nonexistent-stelo-cat\\", prompter, true) {}

  NewGSCFieldObj field;
  int scope = 1;
  Extended ra = 13.0, dec = 28.0;
  double slit = 200;
  int *allot = nullptr;
  std::optional<FieldStarRec> centre;
  bool autoCentre = true;
  bool driveEnabled = true, menuItem = false, mainMenus = true;
  int restores = 0;

  int ScopeIndex() const override { return scope; }
  Extended PointRA() const override { return ra; }
  Extended PointDec() const override { return dec; }
  std::optional<FieldStarRec> CenterObject() override {
    if (!autoCentre) return centre;
    centre.reset();
    double best = 30.0 / 3600;
    for (const FieldStarRec &s : field.stars) {
      const double d = GSCFieldObj::AngularDistance(s, static_cast<double>(dec), static_cast<double>(ra));
      if (d < best) {
        best = d;
        centre = s;
      }
    }
    return centre;
  }
  double SlitBrightness() override { return slit; }
  GSCFieldObj *InstrumentField() override { return &field; }
  int *AllotCounter() override { return allot; }
  void EnableDriveButton(bool on) override { driveEnabled = on; }
  void ShowSpectrometerMenuItem(bool on) override { menuItem = on; }
  void RestoreControls() override { ++restores; }
  void EnableMainMenus(bool on) override { mainMenus = on; }

  FieldStarRec &addStar(const std::string &name, double raH, double decD, float v, SpectralTypeCode code,
                        uint8_t kind = kKindStar, float extra = 0) {
    FieldStarRec s;
    s.name = name;
    s.ra = raH;
    s.dec = decD;
    s.vMag = v;
    s.kind = kind;
    s.spectralCode = code;
    s.extra = extra;
    field.stars.push_back(s);
    return field.stars.back();
  }
  // A galaxy of the field's galaxy list and its kind-1 copy among the objects.
  FieldGalaxyRec &addGalaxy(const std::string &name, double raH, double decD, float mag, float z, float T) {
    FieldGalaxyRec g;
    g.name = name;
    g.ra = raH;
    g.dec = decD;
    g.mag = mag;
    g.bMinusV = 1.0f;
    g.majorDiam = 2.9f;
    g.minorDiam = 1.9f;
    g.z = z;
    g.T = T;
    field.galaxies.push_back(g);
    addStar(name, raH, decD, mag, 0, kKindGalaxy, z);
    return field.galaxies.back();
  }
};

struct SpecRig {
  FakePlatform platform;
  ScriptedPrompter prompter;
  NullSound sound;
  OptsRec opts;
  uint32_t ms = 1000; // the millisecond tick counter
  std::unique_ptr<FakeSpecScope> scope;
  std::unique_ptr<Spectrometer> spec;
  int closed = 0;

  // programDir: where the spectra lie (the built program directory by default).
  explicit SpecRig(uint64_t seed = 4242, const std::string &programDir = ProgramPath(STELO_PROGRAM_DIR)) {
    OptsObj store(prompter, platform);
    store.SetDefaults();
    opts = store.Opts();
    prompter.clear(); // the defaults' search for installation media
    opts.PgmDir = programDir;
    opts.SpIndxPath = programDir + "SPECTRA\\JSPECT2\\JSPEC2.SPI";
    opts.GlxySpecPath = programDir + "SPECTRA\\GALAXIES\\";
    opts.QSOSp = "QSOSPECT.DAT";
    opts.UserDir = programDir;
    opts.ObjID = true;
    opts.SpBase = 50;
    opts.SpTimer = 1;
    scope = std::make_unique<FakeSpecScope>(prompter);
    spec = std::make_unique<Spectrometer>(opts, *scope, prompter, &sound, nullptr, seed, [this] { return ms; });
    spec->OnClosed = [this] { ++closed; };
  }

  void open() {
    spec->Show();
    spec->Activate();
  }
  // Go, then ticks of step milliseconds each, then Stop.
  void integrate(int ticks, uint32_t step = 1) {
    spec->Go();
    for (int i = 0; i < ticks && spec->TimerOn; ++i) {
      ms += step;
      spec->tick();
    }
    if (spec->TimerOn) spec->Stop();
  }
  void setRange(float lo, float hi) {
    opts.CurMinLmda = lo;
    opts.CurMaxLmda = hi;
  }
};

} // namespace stelo::test
