// Window tests of the multi-channel spectrometer and the survey field list: the widgets follow the models.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <thread>

#include "instruments/MltSpCtlWindow.h"
#include "instruments/MltSpDspWindow.h"
#include "instruments/MultiSpecRig.h"
#include "telescope/LSSFieldsWindow.h"

#include "ScratchDir.h"

namespace stelo {
namespace {

namespace fs = std::filesystem;

TEST(MultiSpecWindow, ButtonsFollowTheExposureAndTheListMakesOneWindowPerSpectrum) {
  const fs::path dir = test::ScratchDir("mspec_window");
  fs::create_directories(dir);
  test::MultiSpecRig rig(21, ProgramPath(dir.string()));
  rig.opts.TestMode = true;
  TMultSpCntrl w(*rig.ctl, rig.prompter);
  w.show();
  EXPECT_TRUE(rig.ctl->Visible);
  EXPECT_EQ(w.windowTitle().toStdString(), "KEPO Multi-Channel Spectrometer Control");
  EXPECT_FALSE(w.initButton()->isEnabled());
  rig.ctl->SelectObjects();
  rig.pickSky(10, 10);
  rig.pickSky(40, 10);
  EXPECT_TRUE(w.initButton()->isEnabled());
  EXPECT_EQ(w.objectsReadout()->text().toStdString(), "2");
  w.exposureEdit()->setText("abc");
  w.initButton()->click();
  EXPECT_EQ(rig.prompter.last().caption, "Invalid Exposure Time!");
  EXPECT_FALSE(w.goButton()->isEnabled());
  w.exposureEdit()->setText("0.5");
  w.initButton()->click();
  EXPECT_EQ(w.timerReadout()->text().toStdString(), "0:30");
  ASSERT_TRUE(w.goButton()->isEnabled());
  w.goButton()->click();
  EXPECT_TRUE(w.timer()->isActive());
  EXPECT_TRUE(w.stopButton()->isEnabled());
  // The timer's tick ends the exposure (test mode); the spectra come once the tick has returned.
  w.timer()->start(1);
  for (int i = 0; i < 2000 && rig.ctl->List.Count() == 0; ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(w.timer()->isActive());
  ASSERT_EQ(rig.ctl->List.Count(), 2);
  ASSERT_NE(w.listWindow(), nullptr);
  EXPECT_TRUE(w.listWindow()->isVisible());
  EXPECT_EQ(w.listWindow()->list()->count(), 2);
  ASSERT_NE(w.listWindow()->spectrumWindow(1), nullptr);
  EXPECT_EQ(w.listWindow()->spectrumWindow(1)->windowTitle().toStdString(), "(2) ");
  EXPECT_TRUE(w.listWindow()->spectrumWindow(1)->saveAction()->isEnabled());
  EXPECT_FALSE(w.viewSaveAction()->isEnabled());
  w.listWindow()->close();
  EXPECT_TRUE(w.viewSaveAction()->isEnabled());
  w.close();
  EXPECT_FALSE(rig.ctl->Visible);
  fs::remove_all(dir);
}

TEST(LSSFieldsWindow, ListsTheFieldsAndAsksForASelection) {
  const fs::path dir = test::ScratchDir("lss_window");
  fs::create_directories(dir);
  std::ofstream(dir / "LSSFields.LST", std::ios::binary) << "'LSS1230.HTL' 12.75 29.5 'Strip 12h30m-13h00m'\r\n";
  ScriptedPrompter prompter;
  OptsRec opts;
  opts.PgmDir = ProgramPath(dir.string());
  opts.LSSFldList = "LSSFields.LST";
  LSSFieldsObj model(opts, prompter);
  TLSSFieldsForm1 w(model, prompter);
  EXPECT_EQ(w.windowTitle().toStdString(), "Select LSS Field");
  w.Prepare();
  ASSERT_EQ(w.list()->count(), 1);
  EXPECT_EQ(w.list()->item(0)->text().toStdString(), LSSFieldDisplayLine(model.Fields[0]));
  EXPECT_FALSE(w.createButton()->isVisibleTo(&w));
  w.LoadSelectedClick();
  EXPECT_EQ(prompter.last().text, "Please select a field to load.");
  w.list()->setCurrentRow(0);
  w.LoadSelectedClick();
  EXPECT_TRUE(model.ResultOk);
  EXPECT_EQ(model.Chosen.FieldFile, "LSS1230.HTL");
  fs::remove_all(dir);
}

} // namespace
} // namespace stelo
