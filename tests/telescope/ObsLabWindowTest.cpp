// Window tests of the telescope panel: controls follow the drive, buttons and keys slew, menus and access forward to the model.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "foundations/PathUt.h"

#include "telescope/ObsLabWindow.h"
#include "telescope/TelescopeRig.h"

namespace stelo::test {
namespace {

struct WindowRig : TelescopeRig {
  std::unique_ptr<TObsrvtry> win;
  WindowRig() {
    lab.reset();
    win = std::make_unique<TObsrvtry>(opts, clock, clockOffset, prompter, sound);
    win->model().SelectScope(0);
    win->model().ResetScope();
    win->show();
    win->model().tick();
  }
  ~WindowRig() { win.reset(); }
  ObsLab &m() { return win->model(); }
};

TEST(ObsLabWindow, DriveStateEnablesTheControls) {
  WindowRig rig;
  EXPECT_TRUE(rig.win->clockTimer()->isActive());
  EXPECT_FALSE(rig.win->slewButton(SlewNorth)->isEnabled());
  EXPECT_FALSE(rig.win->rateSelector()->isEnabled());
  EXPECT_FALSE(rig.win->viewSelector()->isEnabled());
  EXPECT_FALSE(rig.win->accessButton()->isEnabled());
  EXPECT_FALSE(rig.win->trackingLamp()->property("lit").toBool());

  QTest::mouseClick(rig.win->trackingButton(), Qt::LeftButton);
  EXPECT_TRUE(rig.m().Tracking);
  EXPECT_TRUE(rig.win->trackingLamp()->property("lit").toBool());
  EXPECT_TRUE(rig.win->slewButton(SlewNorth)->isEnabled());
  EXPECT_TRUE(rig.win->rateSelector()->isEnabled());
  EXPECT_TRUE(rig.win->viewSelector()->isEnabled());
  EXPECT_FALSE(rig.win->accessButton()->isEnabled()) << "finder view";
  EXPECT_EQ(rig.win->fieldLabel()->text(), "2.5 Degree");
  EXPECT_EQ(rig.win->scopeNameLabel()->text(), "0.4m (16\") Telescope");

  rig.win->viewSelector()->setCurrentIndex(0);
  EXPECT_FALSE(rig.m().FinderView());
  EXPECT_TRUE(rig.win->accessButton()->isEnabled());
  EXPECT_EQ(rig.win->fieldLabel()->text(), "15.0 Arc Min");

  rig.win->rateSelector()->setValue(4);
  EXPECT_EQ(rig.m().RatePos, 4);
  EXPECT_DOUBLE_EQ(rig.m().SlewStep, 80.0);
}

TEST(ObsLabWindow, SlewButtonPressAndReleaseAndKeys) {
  WindowRig rig;
  QTest::mouseClick(rig.win->trackingButton(), Qt::LeftButton);
  const Extended dec0 = rig.m().PointDec;
  QTest::mousePress(rig.win->slewButton(SlewNorth), Qt::LeftButton);
  EXPECT_TRUE(rig.m().ButtonSlew);
  EXPECT_TRUE(rig.win->slewTimer()->isActive());
  EXPECT_TRUE(rig.win->slewLamp(SlewNorth)->property("lit").toBool());
  EXPECT_FALSE(rig.win->slewButton(SlewEast)->isEnabled());
  rig.win->SlewTimerTimer();
  EXPECT_GT(rig.m().PointDec, dec0);
  QTest::mouseRelease(rig.win->slewButton(SlewNorth), Qt::LeftButton);
  EXPECT_FALSE(rig.m().ButtonSlew);
  EXPECT_FALSE(rig.win->slewTimer()->isActive());
  EXPECT_FALSE(rig.win->slewLamp(SlewNorth)->property("lit").toBool());

  // Keys: W and keypad 8.
  QTest::keyPress(rig.win.get(), Qt::Key_W);
  EXPECT_TRUE(rig.m().ButtonSlew);
  EXPECT_EQ(rig.m().SlewDir, SlewWest);
  QTest::keyRelease(rig.win.get(), Qt::Key_W);
  EXPECT_FALSE(rig.m().ButtonSlew);
  QTest::keyPress(rig.win.get(), Qt::Key_8, Qt::KeypadModifier);
  EXPECT_EQ(rig.m().SlewDir, SlewNorth);
  EXPECT_TRUE(rig.m().ButtonSlew);
  QTest::keyRelease(rig.win.get(), Qt::Key_8, Qt::KeypadModifier);
  EXPECT_FALSE(rig.m().ButtonSlew);
  QTest::keyPress(rig.win.get(), Qt::Key_5, Qt::KeypadModifier);
  EXPECT_FALSE(rig.m().ButtonSlew);

  // Drive off: the E key does nothing.
  QTest::mouseClick(rig.win->trackingButton(), Qt::LeftButton);
  QTest::keyPress(rig.win.get(), Qt::Key_E);
  EXPECT_FALSE(rig.m().ButtonSlew);
}

TEST(ObsLabWindow, AccessOpensTheInstrumentOrShowsItIsNotAvailable) {
  WindowRig rig;
  QTest::mouseClick(rig.win->trackingButton(), Qt::LeftButton);
  rig.win->viewSelector()->setCurrentIndex(0);
  rig.prompter.clear();
  QTest::mouseClick(rig.win->accessButton(), Qt::LeftButton);
  ASSERT_FALSE(rig.prompter.empty());
  EXPECT_EQ(rig.prompter.last().caption, "Instrument Not Available");
  EXPECT_EQ(rig.prompter.last().text, "Spectrometer is not available yet.");
  EXPECT_FALSE(rig.win->accessButton()->isEnabled());
  EXPECT_FALSE(rig.win->viewSelector()->isEnabled());

  int opened = -1;
  rig.win->OpenInstrument = [&](int i) { opened = i; };
  rig.m().RestoreControls();
  rig.win->instrumentSelector()->setCurrentIndex(2);
  QTest::mouseClick(rig.win->accessButton(), Qt::LeftButton);
  EXPECT_EQ(opened, InstPhotometer);
}

TEST(ObsLabWindow, ExitHidesThePanelAndTellsTheMainWindow) {
  WindowRig rig;
  int closed = 0;
  rig.win->OnClosed = [&] { ++closed; };
  rig.win->exitAction()->trigger();
  EXPECT_FALSE(rig.win->isVisible());
  EXPECT_EQ(closed, 1);
  rig.win->printAction()->trigger(); // no printer offscreen: nothing happens
}

TEST(ObsLabWindow, ProgrammedSlewTimerRunsWithTheModel) {
  WindowRig rig;
  QTest::mouseClick(rig.win->trackingButton(), Qt::LeftButton);
  SlewTarget = SlewTargetRec{std::fmod(static_cast<double>(rig.m().PointRA) + 0.2, 24.0), 35.0};
  rig.m().ProgrammedSlew();
  rig.win->SyncFromModel();
  EXPECT_TRUE(rig.win->slewTimer2()->isActive());
  EXPECT_FALSE(rig.win->slewButton(SlewNorth)->isEnabled());
  for (int i = 0; i < 1000 && rig.m().ProgSlew; ++i) rig.win->SlewTimer2Timer();
  EXPECT_FALSE(rig.m().ProgSlew);
  EXPECT_FALSE(rig.win->slewTimer2()->isActive());
  EXPECT_TRUE(rig.win->slewButton(SlewNorth)->isEnabled());
  EXPECT_EQ(rig.win->decReadout()->text(), " 35:00:00");
}

} // namespace
} // namespace stelo::test

namespace stelo::test {
namespace {

// Renders the panel at the Pleiades in both views into /tmp/stelo-shots/ (only when STELO_SHOTS is set).
TEST(ObsLabWindowShots, PleiadesFinderAndTelescope) {
  const std::filesystem::path cat = std::filesystem::path(STELO_PROGRAM_DIR) / "CGSC";
  if (!std::getenv("STELO_SHOTS") || !std::filesystem::exists(cat / "TABLES" / "REGIONS.BIN"))
    GTEST_SKIP() << "set STELO_SHOTS with a built catalogue";
  std::filesystem::create_directories("/tmp/stelo-shots");
  WindowRig rig;
  rig.opts.CGSCPath = rig.opts.FGSCPath = ProgramPath(cat.string());
  rig.m().view().Invalidate();
  QTest::mouseClick(rig.win->trackingButton(), Qt::LeftButton);
  rig.opts.TestMode = true;
  SlewTarget = SlewTargetRec{3 + 47 / 60.0L + 29.08L / 3600, 24 + 6 / 60.0L + 18.5L / 3600};
  rig.m().ProgrammedSlew();
  rig.opts.TestMode = false;
  rig.m().tick();
  rig.win->SyncFromModel();
  EXPECT_TRUE(rig.win->grab().save("/tmp/stelo-shots/telescope-finder-pleiades.png"));
  rig.win->viewSelector()->setCurrentIndex(0);
  rig.win->instrumentSelector()->setCurrentIndex(2);
  EXPECT_TRUE(rig.win->grab().save("/tmp/stelo-shots/telescope-view-pleiades-photometer.png"));
  rig.win->instrumentSelector()->setCurrentIndex(1);
  EXPECT_TRUE(rig.win->grab().save("/tmp/stelo-shots/telescope-view-pleiades-ccd.png"));
}

} // namespace
} // namespace stelo::test
