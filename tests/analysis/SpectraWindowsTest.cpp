// Window tests of "Classify Spectra" and "STELO Spectrum Measuring Engine": controls drive the models, and screenshots (with STELO_SHOTS) of an unknown between two standards and of comparison lines on a galaxy spectrum.
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "analysis/PhotDlg1.h"
#include "analysis/SpClass.h"
#include "analysis/SpClassWindow.h"
#include "analysis/SpecMeas.h"
#include "analysis/SpecMeasWindow.h"
#include "foundations/PathUt.h"
#include "foundations/Random.h"
#include "session/KEPO_Obs.h"
#include "session/Options.h"
#include "ui/Prompter.h"

#include "DataRequirement.h"
#include "ScratchDir.h"
#include "instruments/SpectrometerRig.h"

namespace stelo {
namespace {

namespace fs = std::filesystem;
const std::string kPgm = ProgramPath(STELO_PROGRAM_DIR);

bool Shots() { return std::getenv("STELO_SHOTS") != nullptr; }

struct ClassifyWindowRig {
  ScriptedPrompter prompter;
  OptsRec opts;
  int exercise = ExerciseStellarSpectra;
  UniformRandom random{9};
  std::unique_ptr<ObsResultsObj> results;
  std::unique_ptr<SpClassify> model;
  ClassifyWindowRig() {
    opts.PgmDir = kPgm;
    opts.UserDir = kPgm;
    opts.SpIndxPath = kPgm + "SPECTRA\\JSPECT2\\JSPEC2.SPI";
    opts.AtlList = "ATLAS2.LST";
    opts.SpClassify = "CLASSIFY.LST";
    opts.LnList = "SPECLNS.LNL";
    opts.SpExt = ".SSP";
    opts.CurMinLmda = 3700;
    opts.CurMaxLmda = 4700;
    results = std::make_unique<ObsResultsObj>(prompter, opts, exercise);
    model = std::make_unique<SpClassify>(opts, *results, exercise, prompter, random);
  }
  // The giants' atlas and the program star of an HR number; the standard of `name` selected.
  void Load(const std::string &hr, const std::string &standard) {
    ASSERT_TRUE(model->LoadAtlasList());
    ASSERT_TRUE(model->OpenAtlas(1));
    ASSERT_TRUE(model->LoadProgramList());
    int entry = -1;
    for (size_t i = 0; i < model->ProgramList.size(); ++i)
      if (model->ProgramList[i].Name == hr) entry = static_cast<int>(i);
    ASSERT_GE(entry, 0);
    ASSERT_TRUE(model->OpenProgramEntry(entry));
    for (size_t i = 0; i < model->Standards.size(); ++i)
      if (model->Standards[i].Name == standard) model->SelectStandard(static_cast<int>(i));
    ASSERT_EQ(model->Standards[static_cast<size_t>(model->SelectedIndex)].Name, standard);
  }
};

TEST(SpectraWindows, ClassifyControlsDriveTheModelAndShowItsState) {
  STELO_NEEDS_DATA(FileExists(kPgm + "ATLAS2.LST"), "the classification data have not been built");
  ClassifyWindowRig rig;
  TSpClassify w(*rig.model);
  w.ModalDialogs = false;
  w.show();
  ASSERT_TRUE(rig.model->Visible);
  rig.Load("HR 1457", "K4 III"); // Aldebaran, K5 III
  EXPECT_EQ(w.standards()->count(), static_cast<int>(rig.model->Standards.size()));
  EXPECT_EQ(w.standards()->currentItem()->text().toStdString(), "K4 III");
  // A click on the next standard selects it in the model.
  w.standards()->setCurrentRow(rig.model->SelectedIndex + 1);
  EXPECT_EQ(rig.model->Standards[static_cast<size_t>(rig.model->SelectedIndex)].Name, "K5 III");
  // The cursor by mouse in the plot, the read-outs, and zoom about it.
  QTest::mouseClick(w.plot(), Qt::LeftButton, {}, QPoint(60 + 200, 10 + 200));
  EXPECT_EQ(w.bandLabel()->text().toStdString(), "Center");
  EXPECT_EQ(w.cursorLabel()->text().toStdString(), "4100.0");
  EXPECT_EQ(w.zoomLabel()->text().toStdString(), " 1X");
  EXPECT_FALSE(w.leftButton()->isEnabled()); // no panning at the full range
  QTest::mouseClick(w.inButton(), Qt::LeftButton);
  EXPECT_EQ(rig.model->ZoomFactor, 2);
  EXPECT_EQ(w.zoomLabel()->text().toStdString(), " 2X");
  EXPECT_LE(rig.model->Start, 4100);
  EXPECT_GE(rig.model->End, 4100);
  EXPECT_TRUE(w.leftButton()->isEnabled());
  // The line table follows the cursor.
  w.LineTableClick();
  ASSERT_NE(w.lineList(), nullptr);
  EXPECT_TRUE(w.lineListWindow()->isVisible());
  EXPECT_EQ(rig.model->LineList.Lines[static_cast<size_t>(w.lineList()->currentRow())].Name, "H delta");
  EXPECT_TRUE(rig.prompter.empty()) << rig.prompter.last().text;
}

TEST(SpectraWindowsShots, UnknownBetweenTwoStandardsAsTracesAndPhotographs) {
  if (!Shots()) GTEST_SKIP() << "set STELO_SHOTS";
  STELO_NEEDS_DATA(FileExists(kPgm + "ATLAS2.LST"), "the classification data have not been built");
  fs::create_directories("/tmp/stelo-shots");
  ClassifyWindowRig rig;
  TSpClassify w(*rig.model);
  w.ModalDialogs = false;
  w.show();
  rig.Load("HR 1457", "K4 III");
  rig.model->SetCursor(4226.73); // Ca I 4227
  w.Refresh();
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save("/tmp/stelo-shots/classify-traces.png"));
  rig.model->DisplayMode = 1;
  w.Refresh();
  EXPECT_TRUE(w.grab().save("/tmp/stelo-shots/classify-photos.png"));
}

// A galaxy of the Hubble list taken by the spectrometer, saved and opened in the engine.
struct EngineWindowRig {
  test::SpecRig spec;
  int exercise = ExerciseRedshiftDistance;
  std::unique_ptr<ObsResultsObj> results;
  std::unique_ptr<SpectrumEngine> model;
  fs::path dir = test::ScratchDir("engine_window");
  EngineWindowRig() {
    fs::create_directories(dir);
    results = std::make_unique<ObsResultsObj>(spec.prompter, spec.opts, exercise);
    model = std::make_unique<SpectrumEngine>(spec.opts, *results, exercise, spec.prompter);
  }
  ~EngineWindowRig() { fs::remove_all(dir); }
  void TakeGalaxy(double z) {
    spec.setRange(3700, 4700);
    spec.scope->scope = 2;
    spec.scope->addGalaxy("NGC 7562", 13.0, 28.0, 11.55f, static_cast<float>(z), -5);
    spec.open();
    spec.integrate(3000, 50);
    spec.prompter.answerPath(ProgramPath(dir.string()) + "H_NGC 7562.SSP");
    ASSERT_TRUE(spec.spec->Save());
    ASSERT_TRUE(model->LoadSpectrumFile(ProgramPath(dir.string()) + "H_NGC 7562.SSP"));
    ASSERT_TRUE(model->LoadCatalog());
    ASSERT_TRUE(model->SelectLines(0));
  }
};

TEST(SpectraWindows, EngineSliderAndToggleDriveZ) {
  STELO_NEEDS_DATA(FileExists(kPgm + "ZOBJECTS.LST") && FileExists(kPgm + "SPECTRA/GALAXIES/GLXYTMPL.SP"),
                   "the spectra data have not been built");
  EngineWindowRig rig;
  TSpectrumEngine w(*rig.model);
  w.ModalDialogs = false;
  w.show();
  ASSERT_TRUE(rig.model->Visible);
  EXPECT_FALSE(w.slider()->isEnabled());
  rig.TakeGalaxy(0.011958);
  EXPECT_TRUE(w.slider()->isEnabled());
  EXPECT_TRUE(w.recordAction()->isEnabled());
  EXPECT_EQ(w.titleLabel()->text().toStdString(), "NGC 7562");
  w.slider()->setValue(20);
  EXPECT_NEAR(rig.model->Z(), 20 * rig.model->ZStep(), 1e-12);
  EXPECT_EQ(w.zMantissa()->text().toStdString(), rig.model->ZMantissaText());
  w.coarseBox()->setChecked(true);
  EXPECT_TRUE(rig.model->Coarse);
  EXPECT_EQ(w.slider()->value(), 0);
  EXPECT_EQ(w.coarseBox()->text().toStdString(), "Coarse");
  EXPECT_NEAR(rig.model->Z(), 20 * rig.model->ZStep(), 1e-12);
  // Closing the window hides it through the model.
  w.close();
  EXPECT_FALSE(rig.model->Visible);
}

TEST(SpectraWindowsShots, ComparisonLinesOnAGalaxySpectrum) {
  if (!Shots()) GTEST_SKIP() << "set STELO_SHOTS";
  STELO_NEEDS_DATA(FileExists(kPgm + "ZOBJECTS.LST"), "the spectra data have not been built");
  fs::create_directories("/tmp/stelo-shots");
  EngineWindowRig rig;
  TSpectrumEngine w(*rig.model);
  w.ModalDialogs = false;
  w.show();
  rig.TakeGalaxy(0.011958);
  rig.model->SetZ(0.01196);
  rig.model->MouseDown(26 + 140, 120);
  rig.model->MouseUp(26 + 140, 120);
  w.Refresh();
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save("/tmp/stelo-shots/measuring-engine-galaxy.png"));
}

} // namespace
} // namespace stelo
