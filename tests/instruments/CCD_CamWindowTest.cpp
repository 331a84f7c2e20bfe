// The camera windows offscreen: controls mirror the model, the buttons and switches drive it, the timers run the exposure; and screenshots of a star field, an infrared image and a moving object's trail (STELO_SHOTS).
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "help/InfoBox.h"
#include "instruments/CCD_CamWindow.h"
#include "instruments/CameraRig.h"

namespace stelo {
namespace {

using test::CameraRig;

TEST(CameraWindow, ControlsFollowTheModelAndTheTimersRunTheExposure) {
  CameraRig rig;
  TCCDCam win(*rig.camera);
  win.show();
  EXPECT_TRUE(rig.camera->Visible);
  EXPECT_EQ(win.windowTitle(), "STELO CCD Camera Control");
  EXPECT_EQ(win.stopButton()->text(), "&Cancel");
  EXPECT_EQ(win.exitAction()->text(), "E&xit CCD Camera");
  EXPECT_FALSE(win.saveAction()->isEnabled());
  EXPECT_FALSE(win.stopButton()->isEnabled());
  QTest::mouseClick(win.filterButton(3), Qt::LeftButton);
  EXPECT_EQ(rig.camera->Filter, 3);
  QTest::mouseClick(win.gainButton(2), Qt::LeftButton);
  EXPECT_EQ(rig.camera->Gain, 5);
  QTest::mouseClick(win.minutesButton(), Qt::LeftButton);
  EXPECT_TRUE(rig.camera->Minutes);
  win.exposureEdit()->setText("0.05"); // three seconds
  QTest::mouseClick(win.startButton(), Qt::LeftButton);
  EXPECT_EQ(rig.camera->Exposure, 3);
  EXPECT_TRUE(win.exposureTimer()->isActive());
  EXPECT_EQ(win.statusLabel()->text(), "Shutter Open");
  EXPECT_FALSE(win.startButton()->isEnabled());
  EXPECT_TRUE(win.stopButton()->isEnabled());
  for (int i = 0; i < 3; ++i) win.ExposureTimerTimer();
  EXPECT_FALSE(win.exposureTimer()->isActive());
  EXPECT_TRUE(win.requestTimer()->isActive());
  for (int i = 0; i < 2000 && rig.camera->RequestTimerOn; ++i) {
    win.RequestTimerTimer();
    QTest::qWait(5);
  }
  QTest::qWait(20); // the image is made once the tick has returned
  EXPECT_TRUE(rig.camera->ImageShown);
  EXPECT_TRUE(win.saveAction()->isEnabled());
  EXPECT_TRUE(win.startButton()->isEnabled());
  EXPECT_EQ(win.statusLabel()->text(), "Shutter Closed");
  // Closing the window asks about the unsaved image; "No" keeps it.
  rig.prompter.answer(Answer::No);
  win.close();
  EXPECT_TRUE(win.isVisible());
  rig.camera->Saved = true;
  win.close();
  EXPECT_FALSE(win.isVisible());
  EXPECT_FALSE(rig.camera->Visible);
}

// The catalogue download notice goes to the program's information window when there is one.
TEST(CameraWindow, NoticesUseTheProgramsInformationWindow) {
  CameraRig rig;
  TCCDCam win(*rig.camera);
  win.show();
  {
    TInfoForm notice;
    rig.camera->ShowInfo("USNO-NVO Web Service", "Waiting for Data Download");
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.windowTitle(), "USNO-NVO Web Service");
    EXPECT_EQ(notice.label()->text(), "Waiting for Data Download");
    rig.camera->HideInfo();
    EXPECT_FALSE(notice.isVisible());
  }
  // Without it (the window run alone) the camera shows the notice itself.
  rig.camera->ShowInfo("USNO-NVO Web Service", "Waiting for Data Download");
  bool shown = false;
  for (QLabel *label : win.findChildren<QLabel *>())
    shown |= label->isVisible() && label->text().contains("Waiting for Data Download");
  EXPECT_TRUE(shown);
}

TEST(CameraWindow, TheInfraredWindowHasItsOwnCaptionsAndSwitches) {
  CameraRig rig(CameraKind::IR, false);
  TIRCam win(*rig.camera);
  win.show();
  EXPECT_EQ(win.windowTitle(), "STELO Infrared CCD Camera Control");
  EXPECT_EQ(win.stopButton()->text(), "S&top");
  EXPECT_EQ(win.exitAction()->text(), "E&xit IR Camera");
  EXPECT_EQ(win.helpAction()->text(), "Help");
  EXPECT_EQ(win.filterButton(2)->text(), "K");
  EXPECT_EQ(win.gainButton(3)->text(), "8");
  EXPECT_EQ(win.gainButton(3)->toolTip(), "Electrons/ADU");
  rig.camera->Saved = true;
  win.exitAction()->trigger();
  EXPECT_FALSE(win.isVisible());
}

// ---------------------------------------------------------------------------------------------
// Screenshots

bool ShotsWanted() { return std::getenv("STELO_SHOTS") != nullptr; }

std::string BuiltCatalogue() {
  const std::filesystem::path cat = std::filesystem::path(STELO_PROGRAM_DIR) / "CGSC";
  return std::filesystem::exists(cat / "TABLES" / "REGIONS.BIN") ? ProgramPath(cat.string()) : std::string();
}

void Shoot(CameraRig &rig, TCameraWindow &win, const std::string &exposure, const std::string &file) {
  win.resize(1000, 760);
  win.show();
  ASSERT_TRUE(rig.Expose(exposure));
  win.Refresh();
  QTest::qWait(20);
  std::filesystem::create_directories("/tmp/stelo-shots");
  EXPECT_TRUE(win.grab().save(QString::fromStdString("/tmp/stelo-shots/" + file)));
  // The full-resolution display picture beside it.
  const std::string stem = "/tmp/stelo-shots/" + file.substr(0, file.size() - 4);
  EXPECT_TRUE(rig.camera->Image->Display.save(QString::fromStdString(stem + "-image.png")));
  // And the FITS file, for outside viewers.
  rig.prompter.answerPath(stem + ".fit");
  EXPECT_TRUE(rig.camera->Save());
}

TEST(CameraWindowShots, CcdStarFieldInfraredImageAndAMovingObjectsTrail) {
  const std::string cat = BuiltCatalogue();
  if (!ShotsWanted() || cat.empty()) GTEST_SKIP() << "set STELO_SHOTS with a built catalogue";
  {
    // The Pleiades south of Alcyone with the 0.9 m telescope, V filter, 60 s.
    CameraRig rig;
    rig.server = std::make_unique<ConeServer>(cat);
    ASSERT_TRUE(rig.server->Start("127.0.0.1", 0));
    rig.opts.USNOCatURL = "http://127.0.0.1:" + std::to_string(rig.server->Port()) + "/cgi-bin/vo_cone.cgi?";
    rig.scope.ra = 3.7914L;
    rig.scope.dec = 24.05L;
    rig.scope.ccdW = rig.scope.ccdH = 9.2;
    TCCDCam win(*rig.camera);
    rig.camera->Show();
    rig.camera->SetFilter(2);
    Shoot(rig, win, "60", "ccd-camera-pleiades.png");
  }
  {
    // The same field in K with the infrared camera.
    CameraRig rig(CameraKind::IR);
    rig.server = std::make_unique<ConeServer>(cat);
    ASSERT_TRUE(rig.server->Start("127.0.0.1", 0));
    rig.opts.USNOCatURL = "http://127.0.0.1:" + std::to_string(rig.server->Port()) + "/cgi-bin/vo_cone.cgi?";
    rig.scope.ra = 3.7914L;
    rig.scope.dec = 24.05L;
    rig.scope.irW = rig.scope.irH = 7.7;
    TIRCam win(*rig.camera);
    rig.camera->Show();
    rig.camera->SetFilter(2);
    Shoot(rig, win, "60", "ir-camera-pleiades.png");
  }
  {
    // A hand-made asteroid of V = 14 moving 40" west-south-west during a 5-minute exposure.
    CameraRig rig;
    auto rec = [](double ra, double dec) {
      FieldStarRec r;
      r.name = "hand-made asteroid";
      r.ra = ra;
      r.dec = dec;
      r.vMag = 14;
      r.kind = kKindAsteroid;
      return r;
    };
    rig.scope.ra = 3.7914L;
    rig.scope.dec = 24.05L;
    rig.scope.moving = {rec(3.7916, 24.0525), rec(3.79115, 24.0485)};
    rig.scope.ccdW = rig.scope.ccdH = 9.2;
    TCCDCam win(*rig.camera);
    rig.camera->Show();
    rig.camera->SetFilter(2);
    Shoot(rig, win, "300", "ccd-camera-asteroid-trail.png");
  }
}

} // namespace
} // namespace stelo
