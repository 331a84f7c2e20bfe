// Window tests of the spectrometer: caption, controls mirrored from the model, the timer, the range dialog and printing.
#include <gtest/gtest.h>

#include "DataRequirement.h"

#include <cstdlib>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "instruments/SpctrmtrWindow.h"
#include "instruments/SpectrometerRig.h"

namespace stelo {
namespace {

using test::SpecRig;

bool SpectraBuilt() { return FileExists(ProgramPath(STELO_PROGRAM_DIR) + "SPECTRA\\JSPECT2\\JSPEC2.SPI"); }

TEST(SpectrometerWindow, GoTicksStopAndMirrorsTheModel) {
  STELO_NEEDS_DATA(SpectraBuilt(), "the spectra have not been built");
  SpecRig rig;
  rig.scope->addStar("HD 1", 13.0, 28.0, 7.0f, 50205000);
  TSpectrometer w(*rig.spec);
  int closed = 0;
  w.OnClosed = [&] { ++closed; };
  EXPECT_EQ(w.windowTitle().toStdString(), "STELO Reticon Spectrometer Reading");
  w.show();
  EXPECT_TRUE(rig.spec->Visible);
  EXPECT_TRUE(w.goButton()->isEnabled());
  EXPECT_FALSE(w.stopButton()->isEnabled());
  EXPECT_FALSE(w.saveAction()->isEnabled());
  EXPECT_TRUE(w.objectLabel()->isVisible()); // ObjID on
  EXPECT_EQ(w.objectLabel()->text().toStdString(), "         HD 1");
  EXPECT_FALSE(w.magLabel()->isVisible()); // SpMag and EditMode off

  QTest::mouseClick(w.goButton(), Qt::LeftButton);
  EXPECT_TRUE(rig.spec->TimerOn);
  EXPECT_TRUE(w.timer()->isActive());
  EXPECT_TRUE(w.stopButton()->isEnabled());
  EXPECT_FALSE(w.exitAction()->isEnabled());
  for (int i = 0; i < 20; ++i) {
    rig.ms += 50;
    w.SpecTimerTimer();
  }
  EXPECT_GT(rig.spec->Total, 0);
  EXPECT_EQ(w.countLabel()->text().toLongLong(), rig.spec->Total);
  EXPECT_EQ(w.secondsLabel()->text().toStdString(), "1.0");
  QTest::mouseClick(w.stopButton(), Qt::LeftButton);
  EXPECT_FALSE(w.timer()->isActive());
  EXPECT_TRUE(w.saveAction()->isEnabled());
  EXPECT_TRUE(w.printAction()->isEnabled());
  EXPECT_TRUE(w.exitAction()->isEnabled());
  // The plot paints without trouble in both states.
  QImage img(w.plot()->size(), QImage::Format_RGB32);
  w.plot()->render(&img);

  // Printing onto a PDF file.
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("spectrum.pdf"));
  w.PrintTo(printer);
  EXPECT_GT(QFileInfo(dir.filePath("spectrum.pdf")).size(), 1000);

  // Closing asks about the unsaved spectrum; No closes and gives the controls back.
  rig.prompter.answer(Answer::No);
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(rig.prompter.last().caption, "Data Not Saved!");
  EXPECT_TRUE(rig.scope->driveEnabled);
}

TEST(SpectrometerWindow, RangeDialogSetsTheRangeAndRebuilds) {
  STELO_NEEDS_DATA(SpectraBuilt(), "the spectra have not been built");
  SpecRig rig;
  rig.scope->addStar("HD 1", 13.0, 28.0, 7.0f, 50205000);
  TSpectrometer w(*rig.spec);
  w.show();
  w.SpectralRangeClick(false);
  TSpecRangeDlg *dlg = w.rangeDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Spectrometer Wavelength Range");
  EXPECT_EQ(dlg->minField()->text().toStdString(), "3700.0");
  EXPECT_EQ(dlg->maxField()->text().toStdString(), "4700.0");
  EXPECT_EQ(dlg->defaultButton()->toolTip().toStdString(), "Sets optimal range for stellar classification.");
  dlg->minBar()->setValue(20); // 5500: the maximum follows to 5600
  EXPECT_EQ(dlg->maxField()->text().toStdString(), "5600.0");
  dlg->maxBar()->setValue(35);
  QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
  EXPECT_EQ(rig.opts.CurMinLmda, 5500);
  EXPECT_EQ(rig.opts.CurMaxLmda, 7000);
  EXPECT_EQ(rig.spec->LambdaMin, 5500);
  EXPECT_EQ(rig.spec->LambdaMax, 7000);
  EXPECT_TRUE(w.goButton()->isEnabled());
  // Cancel puts the remembered range back.
  w.SpectralRangeClick(false);
  w.rangeDialog()->minBar()->setValue(0);
  QTest::mouseClick(w.rangeDialog()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(rig.opts.CurMinLmda, 5500);
}

// Renders the window during and after the integration of a G2 V star and of a galaxy at z = 0.0217 into
// /tmp/stelo-shots/ (only when STELO_SHOTS is set).
TEST(SpectrometerWindowShots, StarAndGalaxyDuringAndAfter) {
  if (!std::getenv("STELO_SHOTS") || !SpectraBuilt()) GTEST_SKIP() << "set STELO_SHOTS with built spectra";
  std::filesystem::create_directories("/tmp/stelo-shots");
  for (const bool galaxy : {false, true}) {
    SpecRig rig;
    if (galaxy) {
      rig.scope->scope = 2;
      rig.scope->addGalaxy("NGC 4889", 13.0, 28.0, 11.4f, 0.0217f, -4);
    } else {
      rig.scope->addStar("HD 1 (G2 V)", 13.0, 28.0, 7.0f, 50205000);
    }
    TSpectrometer w(*rig.spec);
    w.show();
    QTest::mouseClick(w.goButton(), Qt::LeftButton);
    for (int i = 0; i < 30; ++i) {
      rig.ms += galaxy ? 200 : 5;
      w.SpecTimerTimer();
    }
    const std::string name = galaxy ? "galaxy" : "star";
    QApplication::processEvents(); // the layout of the read-outs shown at opening
    EXPECT_TRUE(w.grab().save(QString::fromStdString("/tmp/stelo-shots/spectrometer-" + name + "-during.png")));
    for (int i = 0; i < 300; ++i) {
      rig.ms += galaxy ? 1000 : 50;
      w.SpecTimerTimer();
    }
    QTest::mouseClick(w.stopButton(), Qt::LeftButton);
    EXPECT_TRUE(w.grab().save(QString::fromStdString("/tmp/stelo-shots/spectrometer-" + name + "-after.png")));
  }
}

} // namespace
} // namespace stelo
