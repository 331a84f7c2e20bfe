// Shared rig of the telescope panel tests: default options, a fake clock, a scripted prompter and a silent sound player.
#pragma once

#include <functional>
#include <memory>

#include "foundations/DateTime.h"
#include "foundations/MathStd.h"
#include "foundations/Platform.h"
#include "foundations/SkyCoord.h"
#include "sky/StarCatFixture.h"
#include "session/Options.h"
#include "telescope/ObsLab.h"
#include "telescope/SkyView.h"
#include "ui/Prompter.h"
#include "ui/Sound.h"

namespace stelo::test {

// Default options with the clock held at a fixed day serial that the test moves by hand.
struct TelescopeRig {
  FakePlatform platform;
  ScriptedPrompter prompter;
  NullSound sound;
  OptsRec opts;
  DateTimeObj clock;
  double clockOffset = 0;
  double now = EncodeDateSerial(2009, 6, 1) + 0.25; // 6:00 UT
  std::function<double()> oldSource;
  std::unique_ptr<ObsLab> lab;

  // The program directory: no sounds, bitmaps or hot lists, and empty galaxy, quasar and variable-star
  // catalogues (every field reads them).
  StarCatDir pgm{"PGM"};

  TelescopeRig() {
    OptsObj store(prompter, platform);
    store.SetDefaults();
    opts = store.Opts();
    opts.PgmDir = pgm.programDir();
    for (const std::string *name : {&opts.GlxyCat, &opts.QSOCat, &opts.VSCat})
      StarCatDir::writeFile(pgm.native() / *name, "");
    StarCatDir::writeFile(pgm.native() / "KEPO_GLX.NDX", "");
    opts.GlxyPath = opts.PgmDir; // an empty galaxy picture list, as an installation has one
    StarCatDir::writeFile(pgm.native() / opts.GlxyImgs, "");
    oldSource = ClockSource;
    ClockSource = [this] { return now; };
    clock.zoneOffset = 0;
    lab = std::make_unique<ObsLab>(opts, clock, clockOffset, prompter, sound);
    SlewTarget = SlewTargetRec{0, 0};
  }
  ~TelescopeRig() {
    lab.reset();
    ClockSource = oldSource;
  }

  // Selects a telescope, resets it, shows the panel and turns the drive on.
  void start(int scope = 0, bool drive = true) {
    lab->SelectScope(scope);
    lab->ResetScope();
    lab->Activate();
    lab->tick();
    if (drive) lab->ToggleTracking();
  }
  void advanceSeconds(double s) { now += s / 86400.0; }
};

// A catalogue with one region (RA 2..6 h, Dec 20..30 degrees, zone N2230) holding the given stars.
struct CatalogueRig : TelescopeRig {
  StarCatDir cat;
  explicit CatalogueRig(const std::vector<StarZoneRec> &stars) {
    cat.writeRegions({{2000, RegionRec{2, 6, 20, 30}}});
    cat.writeZone("N2230", stars);
    opts.CGSCPath = opts.FGSCPath = cat.programDir();
  }
  // Points the telescope at a position at once (test mode) and redraws.
  void pointAt(double ra, double dec) {
    const bool test = opts.TestMode;
    opts.TestMode = true;
    SlewTarget = SlewTargetRec{ra, dec};
    lab->ProgrammedSlew();
    opts.TestMode = test;
  }
  SkyView &view() { return lab->view(); }
  QRgb picAtView(int x, int y) { return view().FieldPic.pixel(view().WindowLeft() + x, view().WindowTop() + y); }
};

} // namespace stelo::test
