// Window tests of the photometer panel: controls mirror the model, the timer drives the counter, closing hides the panel, the aperture dialog; screenshots.
#include "instruments/PhotomtrWindow.h"

#include <filesystem>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "instruments/PhotometerRig.h"

namespace stelo {
namespace {

using test::PhotRig;

struct WindowRig : PhotRig {
  std::unique_ptr<TPhotometer> win;
  int closedSeen = 0;
  explicit WindowRig(const std::string &pgmDir = "\\nonexistent-stelo-pgm\\") {
    opts.PgmDir = pgmDir;
    scope->addStar("N0000-00001", static_cast<double>(scope->ra), static_cast<double>(scope->dec), 11, 0.6f, 0.1f);
    win = std::make_unique<TPhotometer>(*phot);
    win->OnClosed = [this] { ++closedSeen; };
    win->show();
  }
  ~WindowRig() { win.reset(); }
  // Runs the timer events by hand until the reading ends.
  int runTimer() {
    int n = 0;
    while (win->timer()->isActive() && n < 100000) {
      win->PhoTimerTimer();
      ++n;
    }
    return n;
  }
};

void Shot(QWidget &w, const std::string &name) {
  std::filesystem::create_directories("/tmp/stelo-shots");
  w.grab().save(QString::fromStdString("/tmp/stelo-shots/photometer-" + name + ".png"));
}

TEST(PhotometerWindow, ShowsThePanelAndMirrorsTheSelectors) {
  WindowRig rig;
  EXPECT_EQ(rig.win->windowTitle(), "STELO Photometer Control");
  EXPECT_TRUE(rig.phot->Visible);
  EXPECT_EQ(rig.win->filterBox()->count(), 5);
  EXPECT_EQ(rig.win->filterBox()->currentText(), "V");
  EXPECT_EQ(rig.win->secondsBox()->currentText(), "1.0");
  EXPECT_EQ(rig.win->integrationsBox()->currentText(), "3");
  EXPECT_EQ(rig.win->readingBox()->currentText(), "Object");
  EXPECT_EQ(rig.win->counter()->text(), "0000000000");
  EXPECT_FALSE(rig.win->counter()->usesBitmaps());
  EXPECT_FALSE(rig.win->stopButton()->isEnabled());
  EXPECT_FALSE(rig.win->recordButton()->isEnabled());
  rig.win->secondsBox()->setCurrentIndex(0);
  EXPECT_EQ(rig.phot->IntegrationSeconds, 0.1L);
  rig.win->integrationsBox()->setCurrentIndex(0);
  EXPECT_EQ(rig.phot->N, 1);
  rig.win->filterBox()->setCurrentIndex(1);
  EXPECT_EQ(rig.phot->Filter, 1);
  EXPECT_EQ(rig.win->skyLabel()->text(), " B: NO SKY!");
}

// "Help" is offered only when there is help to show: a button that does nothing is not shown at all.
TEST(PhotometerWindow, HelpButtonOnlyWithHelpBehindIt) {
  WindowRig rig;
  EXPECT_FALSE(rig.win->helpButton()->isVisible());
  int asked = 0;
  rig.phot->OnHelp = [&] { ++asked; };
  rig.win->Refresh();
  ASSERT_TRUE(rig.win->helpButton()->isVisible());
  ASSERT_TRUE(rig.win->helpButton()->isEnabled());
  QTest::mouseClick(rig.win->helpButton(), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
}

TEST(PhotometerWindow, StartRunsTheTimerAndShowsTheReading) {
  WindowRig rig(STELO_PROGRAM_DIR);
  // A sky reading first, an hour away.
  rig.scope->ra += 1;
  rig.phot->Activate();
  rig.win->Refresh();
  EXPECT_EQ(rig.win->readingBox()->currentText(), "Sky");
  QTest::mouseClick(rig.win->startButton(), Qt::LeftButton);
  ASSERT_TRUE(rig.win->timer()->isActive());
  EXPECT_EQ(rig.win->timer()->interval(), 100);
  EXPECT_FALSE(rig.win->startButton()->isEnabled());
  EXPECT_FALSE(rig.win->exitButton()->isEnabled());
  EXPECT_FALSE(rig.win->filterBox()->isEnabled());
  EXPECT_EQ(rig.runTimer(), 30);
  rig.scope->ra -= 1;
  rig.phot->Activate();
  rig.win->readingBox()->setCurrentIndex(0); // the student moves the selector back
  EXPECT_TRUE(rig.phot->UserMovedReading);

  rig.win->secondsBox()->setCurrentIndex(2);
  QTest::mouseClick(rig.win->startButton(), Qt::LeftButton);
  for (int i = 0; i < 37; ++i) rig.win->PhoTimerTimer();
  EXPECT_EQ(rig.win->counter()->text(), rig.phot->CounterText);
  EXPECT_NE(rig.win->counter()->text(), "0000000000");
  EXPECT_TRUE(rig.win->stopButton()->isEnabled());
  Shot(*rig.win, "during");
  rig.runTimer();
  EXPECT_FALSE(rig.win->timer()->isActive());
  EXPECT_EQ(rig.win->rawList()->document()->blockCount(), 3);
  EXPECT_EQ(rig.win->magLabel()->text().toStdString(), rig.phot->MagText);
  EXPECT_TRUE(rig.win->magLabel()->text().startsWith(" V: 1"));
  EXPECT_TRUE(rig.win->recordButton()->isEnabled());
  Shot(*rig.win, "after");
  QTest::mouseClick(rig.win->recordButton(), Qt::LeftButton);
  EXPECT_EQ(rig.reviews, 1);
  EXPECT_FALSE(rig.win->recordButton()->isEnabled());
}

TEST(PhotometerWindow, StopAndCloseHideThePanel) {
  WindowRig rig;
  rig.phot->SkyTable[0][2] = 10;
  QTest::mouseClick(rig.win->startButton(), Qt::LeftButton);
  ASSERT_TRUE(rig.win->timer()->isActive());
  // Closing is refused while counting.
  EXPECT_FALSE(rig.win->close());
  EXPECT_TRUE(rig.win->isVisible());
  QTest::mouseClick(rig.win->stopButton(), Qt::LeftButton);
  EXPECT_FALSE(rig.win->timer()->isActive());
  EXPECT_TRUE(rig.win->startButton()->isEnabled());
  EXPECT_TRUE(rig.win->close());
  EXPECT_FALSE(rig.win->isVisible());
  EXPECT_FALSE(rig.phot->Visible);
  EXPECT_EQ(rig.closedSeen, 1);
  EXPECT_EQ(rig.scope->restores, 1);
  // Reopening keeps the sky rate.
  rig.win->show();
  EXPECT_TRUE(rig.phot->Visible);
  EXPECT_EQ(rig.phot->SkyTable[0][2], 10);
}

TEST(PhotometerWindow, AllotmentUsedUpHidesThePanel) {
  WindowRig rig;
  int allot = 0;
  rig.scope->allot = &allot;
  rig.phot->SkyTable[0][2] = 10;
  QTest::mouseClick(rig.win->startButton(), Qt::LeftButton);
  EXPECT_EQ(rig.prompter.last().caption, "Photometer Will Close!");
  EXPECT_FALSE(rig.win->isVisible());
  EXPECT_FALSE(rig.win->timer()->isActive());
  EXPECT_EQ(rig.closedSeen, 1);
}

TEST(PhotometerWindow, ApertureDialogSetsAndRestores) {
  WindowRig rig(STELO_PROGRAM_DIR);
  rig.scope->aperture = 12;
  TPhotApertureDlg dlg(*rig.scope, rig.opts.PgmDir);
  EXPECT_EQ(dlg.windowTitle(), "Set Photometer Aperture");
  EXPECT_EQ(dlg.scrollBar()->minimum(), 5);
  EXPECT_EQ(dlg.scrollBar()->maximum(), 150);
  EXPECT_EQ(dlg.scrollBar()->pageStep(), 10);
  EXPECT_EQ(dlg.scrollBar()->value(), 12);
  dlg.scrollBar()->setValue(40);
  EXPECT_EQ(rig.scope->aperture, 40);
  EXPECT_EQ(dlg.readout(), std::string(6 - dlg.model().Readout().size(), ' ') + dlg.model().Readout());
  QTest::mouseClick(dlg.defaultButton(), Qt::LeftButton);
  EXPECT_EQ(rig.scope->aperture, 10);
  dlg.scrollBar()->setValue(77);
  std::filesystem::create_directories("/tmp/stelo-shots");
  dlg.grab().save("/tmp/stelo-shots/photometer-aperture.png");
  QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
  EXPECT_EQ(rig.scope->aperture, 12);
}

} // namespace
} // namespace stelo
