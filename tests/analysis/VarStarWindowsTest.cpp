// The variable-star lists, the light curve's drawing model and their windows; screenshots (with STELO_SHOTS) of the light curves of delta Cephei and Algol.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ScratchDir.h"
#include "analysis/LightCurve.h"
#include "analysis/LightCurveWindow.h"
#include "analysis/VarFldLst.h"
#include "analysis/VarFldLstWindow.h"
#include "foundations/PathUt.h"
#include "foundations/SkyCoord.h"
#include "session/Options.h"
#include "telescope/HotList.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

namespace fs = std::filesystem;

bool Shots() { return std::getenv("STELO_SHOTS") != nullptr; }

std::shared_ptr<const VarStarCatRec> Var(const std::string &name, double ra, double dec, const std::string &type,
                                         float max, float min, Extended epoch, Extended period, int16_t rise,
                                         const std::string &spec) {
  auto r = std::make_shared<VarStarCatRec>();
  r->name = name;
  r->ra = ra;
  r->dec = dec;
  r->VarType = type;
  r->MaxMag = max;
  r->MinMag = min;
  r->MagBand = "V";
  r->Epoch = epoch;
  r->Period = period;
  r->RisePct = rise;
  r->SpecText = spec;
  return r;
}

// GCVS elements of delta Cephei, Algol and a semi-regular star the model does not know.
const auto kDelCep = Var("del Cep", 22.4861841, 58.415194, "DCEP", 3.48f, 4.37f, 2455479.905L, 5.366208L, 25, "F5Ib-G1Ib");
const auto kAlgol = Var("bet Per", 3.1361477, 40.955648, "EA/SD", 2.12f, 3.39f, 2445641.5135L, 2.8673043L, 14, "B8V");
const auto kSemiRegular = Var("V999 Cep", 22.40, 58.0, "SRA", 7.0f, 8.0f, 2450000, 100, 40, "M5III");

FieldSpec Spec() {
  FieldSpec s;
  s.minRA = 22.3;
  s.maxRA = 22.6;
  s.minDec = 57.5;
  s.maxDec = 59.5;
  s.centreRA = 22.45;
  s.centreDec = 58.5;
  return s;
}

} // namespace

TEST(VarFieldList, LinesInRightAscensionOrder) {
  ScriptedPrompter prompter;
  VarFieldListObj list(prompter);
  list.Build({kDelCep, kSemiRegular}, Spec(), false, false, 2455479.905L);
  EXPECT_EQ(list.Title, "Variable Stars in Instrument Field");
  ASSERT_EQ(list.Lines.size(), 13u);
  EXPECT_EQ(list.Lines[0], "Field Center:");
  EXPECT_EQ(list.Lines[1].rfind("RA: ", 0), 0u);
  EXPECT_NE(list.Lines[1].find("27m 00.00s"), std::string::npos) << list.Lines[1];
  EXPECT_NE(list.Lines[2].find("30' 00.0\""), std::string::npos) << list.Lines[2];
  EXPECT_EQ(list.Lines[4], "Field Limits:");
  EXPECT_NE(list.Lines[5].find("18m 00.00s to"), std::string::npos) << list.Lines[5];
  EXPECT_EQ(list.Lines[7], "(Visible field is 1/3 of loaded field and may not be centered.)");
  EXPECT_EQ(list.Lines[9], "All variables from GCVS in region:");
  EXPECT_EQ(list.Lines[10], "Name          Rt. Ascension    Declination   Max   Min  Type");
  // The semi-regular star (22h 24m) comes before delta Cephei (22h 29m).
  EXPECT_EQ(list.firstDataLine, 11);
  EXPECT_EQ(list.Lines[11].substr(0, 11), "V999 Cep   ");
  const std::string &line = list.Lines[12];
  EXPECT_EQ(line.substr(0, 11), "del Cep    ");
  EXPECT_NE(line.find("22h 29m 10.26s "), std::string::npos) << line;
  EXPECT_NE(line.find("58° 24' 54.7\" "), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 16), " 3.48  4.37 DCEP");

  // Only the modelled variables; the semi-regular type is not modelled.
  list.Build({kDelCep, kSemiRegular}, Spec(), true, true, 2455479.905L);
  EXPECT_EQ(list.Title, "Variable Stars in Finder Field");
  EXPECT_EQ(list.Lines[9], "Variables modeled in STELO in region:");
  ASSERT_EQ(list.listed.size(), 1u);
  EXPECT_EQ(list.listed[0]->name, "del Cep");

  list.Build({kSemiRegular}, Spec(), false, true, 2455479.905L);
  EXPECT_EQ(list.Lines.back(), "No variable stars found in field!");
  EXPECT_EQ(list.firstDataLine, -1);
}

TEST(VarFieldList, SelectionCommands) {
  ScriptedPrompter prompter;
  OptsRec opts;
  const int exercise = 0;
  HotListObj hot(opts, exercise, prompter);
  VarFieldListObj list(prompter);
  list.hotList = &hot;
  list.Build({kDelCep, kAlgol}, Spec(), false, false, 2455479.905L);
  for (int line : {-1, 0, 10, 13, 99}) {
    list.SelectLine(line);
    EXPECT_EQ(list.Selection(), nullptr) << line;
    EXPECT_FALSE(list.AddSelectionToHotList());
  }
  EXPECT_TRUE(prompter.empty());
  list.SelectLine(12);
  ASSERT_NE(list.Selection(), nullptr);
  EXPECT_EQ(list.Selection()->name, "del Cep");
  ASSERT_TRUE(list.AddSelectionToHotList());
  ASSERT_EQ(hot.Count(), 1);
  EXPECT_EQ(hot.Entry(0)->Name, "del Cep");
  EXPECT_EQ(hot.Entry(0)->Comment, "DCEP");
  EXPECT_EQ(prompter.last().caption, "Confirmation");
  EXPECT_EQ(prompter.last().text, "Object del Cep Added to Current Hot List.");

  int slews = 0;
  list.ConfirmSlew = [&] { ++slews; };
  ASSERT_TRUE(list.SlewToSelection());
  EXPECT_EQ(slews, 1);
  EXPECT_DOUBLE_EQ(static_cast<double>(SlewTarget.raHours), kDelCep->ra);
  EXPECT_DOUBLE_EQ(static_cast<double>(SlewTarget.decDegrees), kDelCep->dec);

  std::shared_ptr<const VarStarCatRec> shown;
  list.ShowData = [&](std::shared_ptr<const VarStarCatRec> v) { shown = v; };
  ASSERT_TRUE(list.GetSelectionData());
  EXPECT_EQ(shown, kDelCep);
}

TEST(VarStarData, CatalogueLines) {
  const std::vector<std::string> want = {
      "GCVS ID:         del Cep",
      "Variable Type:   DCEP",
      "Max. Magnitude:   3.48",
      "Min. Magnitude:   4.37",
      "Mag. System:     V",
      "Epoch(Jul. Day): 2455479.905",
      "Period(Days):     5.366208",
      "M-m/D(%):        0.25",
      "Spectrum:        F5Ib-G1Ib",
  };
  const auto lines = VarStarDataObj::DataLines(*kDelCep);
  ASSERT_EQ(lines.size(), 11u);
  for (const std::string &w : want) EXPECT_NE(std::find(lines.begin(), lines.end(), w), lines.end()) << w;
  EXPECT_EQ(lines[1].rfind("Right Ascension: ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("Declination:     ", 0), 0u);

  // Amplitudes in parentheses, one trailing zero dropped, the period's flag.
  VarStarCatRec amp = *kDelCep;
  amp.MinFlag = '(';
  amp.MinMag = 0.9f;
  amp.PeriodFlag = '(';
  const auto ampLines = VarStarDataObj::DataLines(amp);
  EXPECT_EQ(ampLines[5], "Min. Magnitude:  (0.9)");
  EXPECT_EQ(ampLines[8], "Period(Days):    (5.366208)");
}

TEST(LightCurveModel, FrameLimits) {
  struct Case {
    double faint, wantF;
  };
  for (const Case c : {Case{4.37, 4.5}, Case{4.7, 5.0}, Case{4.5, 5.0}, Case{4.0, 4.5}, Case{10.1, 10.5}, Case{8.12, 8.5}})
    EXPECT_NEAR(static_cast<double>(LightCurveModel::FaintLimitOf(c.faint)), c.wantF, 1e-9) << c.faint;
  struct BCase {
    double bright, wantB;
  };
  for (const BCase c : {BCase{3.48, 3.0}, BCase{3.7, 3.5}, BCase{2.0, 1.5}, BCase{7.06, 6.5}, BCase{2.12, 2.0}})
    EXPECT_NEAR(static_cast<double>(LightCurveModel::BrightLimitOf(c.bright)), c.wantB, 1e-9) << c.bright;
}

TEST(LightCurveModel, DeltaCepheiCurveAndAxes) {
  LightCurveModel m;
  ASSERT_TRUE(m.Build(*kDelCep));
  EXPECT_NEAR(static_cast<double>(m.BrightLimit), 3.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(m.FaintLimit), 4.5, 1e-9);
  ASSERT_EQ(m.Curve.size(), 556u);
  EXPECT_EQ(m.Curve.front().x, 75);
  EXPECT_EQ(m.Curve.back().x, 630);
  // Maximum (3.48, 80 pixels below 3.0) at phases 0 and 1, minimum (4.37) at phase 0.75.
  EXPECT_EQ(m.Curve[0].y, 120);
  EXPECT_EQ(m.Curve[370].y, 120);
  const auto faintest = std::max_element(m.Curve.begin(), m.Curve.end(), [](auto &a, auto &b) { return a.y < b.y; });
  EXPECT_EQ(faintest->y, 268);
  EXPECT_EQ(m.Curve[277].y, 268);
  EXPECT_EQ(m.Curve[278].y, 268);
  EXPECT_LT(m.Curve[230].y, 268); // falling slowly before
  EXPECT_LT(m.Curve[300].y, 268); // rising fast after
  std::vector<std::string> labels;
  for (const auto &l : m.MagLabels) labels.push_back(l.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"3.00", "3.50", "4.00", "4.50"}));
  EXPECT_EQ(m.MagLabels.front().y, 40);
  EXPECT_EQ(m.MagLabels.back().y, 290);
  ASSERT_EQ(m.MagTicks.size(), 16u);
  EXPECT_EQ(m.MagTicks[0].length, 15);
  EXPECT_EQ(m.MagTicks[1].length, 5);
  EXPECT_EQ(m.MagTicks[5].length, 10);
  ASSERT_EQ(m.PhaseTicks.size(), 16u);
  EXPECT_EQ(m.PhaseTicks[10].at, 75 + 370);
  EXPECT_EQ(m.PhaseTicks[10].length, 15);
  EXPECT_EQ(m.PhaseTicks[5].length, 10);
  EXPECT_EQ(m.BandLabel, "V mag");
  EXPECT_EQ(m.Name, "del Cep");
  EXPECT_EQ(m.Type, "DCEP");
}

TEST(LightCurveModel, AlgolEclipseAtTheEpoch) {
  LightCurveModel m;
  ASSERT_TRUE(m.Build(*kAlgol));
  EXPECT_TRUE(m.Eclipsing);
  EXPECT_EQ(m.Curve[0].y, 272);   // 3.39 at the epoch
  EXPECT_EQ(m.Curve[370].y, 272); // and one period later
  EXPECT_EQ(m.Curve[185].y, 60);  // 2.12 between the eclipses
  // The eclipse lasts 0.14 of the period: 26 samples either side of its middle.
  EXPECT_GT(m.Curve[25].y, 60);
  EXPECT_EQ(m.Curve[26].y, 60);
  EXPECT_EQ(m.Curve[370 - 26].y, 60);
  EXPECT_GT(m.Curve[370 - 25].y, 60);
}

TEST(LightCurveModel, WithoutAPeriodTheCurveIsFlat) {
  VarStarCatRec rec = *kDelCep;
  rec.Period = 0;
  rec.MagBand = "B ";
  LightCurveModel m;
  ASSERT_TRUE(m.Build(rec));
  for (const auto &p : m.Curve) ASSERT_EQ(p.y, 120);
  EXPECT_EQ(m.BandLabel, "B mag");
}

TEST(LightCurveWindow, DrawsSavesAndFollowsMono) {
  ScriptedPrompter prompter;
  TLtCrvDsplyForm1 w(prompter);
  EXPECT_EQ(w.windowTitle(), "Simulated Light Curve");
  w.ShowCurve(*kDelCep);
  EXPECT_TRUE(w.isVisible());
  QImage img = w.Render();
  EXPECT_EQ(img.size(), QSize(658, 355));
  EXPECT_EQ(img.pixelColor(5, 5), QColor(0, 0, 128));
  const auto &p = w.model().Curve[200];
  EXPECT_EQ(img.pixelColor(p.x, p.y), QColor(Qt::yellow));
  bool mono = true;
  w.Mono = [&] { return mono; };
  img = w.Render();
  EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(p.x, p.y), QColor(Qt::black));

  const fs::path dir = test::ScratchDir("lightcurve");
  fs::create_directories(dir);
  const std::string png = (dir / "DELCEP.PNG").string(), pdf = (dir / "DELCEP.PDF").string();
  w.DataLines = VarStarDataObj::DataLines(*kDelCep);
  ASSERT_TRUE(w.SaveImageAs(png));
  ASSERT_TRUE(w.SaveImageAs(pdf));
  QImage back(QString::fromStdString(png));
  EXPECT_EQ(back.size(), QSize(658, 355));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  // Saving through the menu: the chosen name gets its extension.
  prompter.answerPath((dir / "curve").string());
  w.action("Save as &PNG...")->trigger();
  EXPECT_TRUE(fs::exists(dir / "curve.PNG"));
  fs::remove_all(dir);
}

TEST(VarStarWindows, DataWindowLightCurveAndTypeCodes) {
  ScriptedPrompter prompter;
  VarStarDataObj data(prompter);
  TVStarListForm1 w(data, prompter);
  w.ShowVariable(kDelCep);
  EXPECT_EQ(w.windowTitle(), "Variable Star Data");
  EXPECT_EQ(w.listBox()->count(), 11);
  EXPECT_EQ(w.lightCurveWindow(), nullptr);
  w.displayLightCurveAction()->trigger();
  ASSERT_NE(w.lightCurveWindow(), nullptr);
  EXPECT_TRUE(w.lightCurveWindow()->isVisible());
  EXPECT_EQ(w.lightCurveWindow()->model().Name, "del Cep");
  // Another variable rebuilds the same window.
  TLtCrvDsplyForm1 *first = w.lightCurveWindow();
  w.ShowVariable(kAlgol);
  w.displayLightCurveAction()->trigger();
  EXPECT_EQ(w.lightCurveWindow(), first);
  EXPECT_EQ(first->model().Name, "bet Per");
  // The type codes are listed below the data while checked.
  w.typeCodesAction()->trigger();
  EXPECT_TRUE(w.typeCodesAction()->isChecked());
  EXPECT_GT(w.listBox()->count(), 12);
  w.typeCodesAction()->trigger();
  EXPECT_EQ(w.listBox()->count(), 11);
  // Closing the data closes the light curve.
  w.closeAction()->trigger();
  EXPECT_FALSE(first->isVisible());
}

TEST(VarStarWindows, FieldListSelectionCommandsFollowTheSelection) {
  ScriptedPrompter prompter;
  OptsRec opts;
  const int exercise = 0;
  HotListObj hot(opts, exercise, prompter);
  VarFieldListObj list(prompter);
  list.hotList = &hot;
  list.Build({kDelCep}, Spec(), false, false, 2455479.905L);
  TVarFldLstForm1 w(list);
  w.ShowList();
  w.Sync();
  QAction *add = w.selectionAction("&Add Selection to Current Hot List");
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(add->isEnabled());
  w.listBox()->setCurrentRow(3); // not a variable's line
  EXPECT_FALSE(add->isEnabled());
  w.listBox()->setCurrentRow(list.firstDataLine);
  EXPECT_TRUE(add->isEnabled());
  EXPECT_FALSE(w.selectionAction("&Slew to Selection...")->isEnabled()); // no telescope behind the list
  add->trigger();
  EXPECT_EQ(hot.Count(), 1);
  EXPECT_EQ(prompter.last().text, "Object del Cep Added to Current Hot List.");
}

TEST(VarStarWindowsShots, LightCurvesOfDeltaCepheiAndAlgol) {
  if (!Shots()) GTEST_SKIP() << "set STELO_SHOTS";
  fs::create_directories("/tmp/stelo-shots");
  ScriptedPrompter prompter;
  TLtCrvDsplyForm1 w(prompter);
  w.ShowCurve(*kDelCep);
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save("/tmp/stelo-shots/lightcurve-del-cep.png"));
  w.ShowCurve(*kAlgol);
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save("/tmp/stelo-shots/lightcurve-algol.png"));
  VarStarDataObj data(prompter);
  TVStarListForm1 d(data, prompter);
  d.ShowVariable(kDelCep);
  QApplication::processEvents();
  EXPECT_TRUE(d.grab().save("/tmp/stelo-shots/variable-star-data.png"));
}

} // namespace stelo
