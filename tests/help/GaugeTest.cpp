// The progress window's time arithmetic and cancel question.
#include <gtest/gtest.h>

#include "help/Pgr2Gage.h"
#include "help/PgrsGage.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

constexpr double kMinute = 1.0 / 1440;

struct GaugeRig {
  ScriptedPrompter prompter;
  Gauge2Obj gauge{prompter};
  double now = 45000.25;
  GaugeRig() { gauge.Now = [this] { return now; }; }
};

TEST(Gauge2, StartsAtZero) {
  GaugeRig rig;
  rig.gauge.Begin("Building", "Dir A", 9537, "Stop?");
  EXPECT_EQ(rig.gauge.Percent, "0.000");
  EXPECT_EQ(rig.gauge.Elapsed, "");
  EXPECT_TRUE(rig.gauge.Running());
  EXPECT_TRUE(rig.gauge.CancelVisible);
  EXPECT_FALSE(rig.gauge.OkVisible);
  rig.gauge.Update("Dir A", "0", 0);
  EXPECT_EQ(rig.gauge.Percent, "0.000");
  EXPECT_EQ(rig.gauge.Remaining, "0 Hr 0.00 Min");
  EXPECT_EQ(rig.gauge.Elapsed, "0 Hr 0.00 Min");
}

TEST(Gauge2, EstimatesTheRemainingTime) {
  struct Case {
    double done;
    const char *remaining;
    const char *percent;
    int gauge;
  };
  for (const Case &c : {Case{500, "0 Hr 30.00 Min", "50.000", 50}, Case{250, "1 Hr 30.00 Min", "25.000", 25},
                        Case{1000, "0 Hr 0.00 Min", "100.000", 100}}) {
    GaugeRig rig;
    rig.gauge.Begin("Building", "", 1000, "Stop?");
    rig.now += 30 * kMinute;
    rig.gauge.Update("Dir B", std::to_string(static_cast<int>(c.done)), c.done);
    EXPECT_EQ(rig.gauge.Remaining, c.remaining);
    EXPECT_EQ(rig.gauge.Elapsed, "0 Hr 30.00 Min");
    EXPECT_EQ(rig.gauge.Percent, c.percent);
    EXPECT_EQ(rig.gauge.Gauge, c.gauge);
    EXPECT_EQ(rig.gauge.DirText, "Dir B");
    EXPECT_EQ(rig.gauge.Records, std::to_string(static_cast<int>(c.done)));
  }
}

TEST(Gauge2, RestartEstimatesFromTheResumedRun) {
  GaugeRig rig;
  rig.gauge.Begin("Generating", "", 9537, "Stop?");
  rig.now += 10 * kMinute; // time spent before the restart point was reached
  rig.gauge.Restart(5000);
  rig.now += 60 * kMinute;
  rig.gauge.Update("", "7000", 7000);
  // 2000 of the remaining 4537 took an hour: 2537 more take 1.2685 hours.
  EXPECT_EQ(rig.gauge.Remaining, Gauge2Obj::HoursMinutesText(2537.0 / 2000.0 / 24));
  EXPECT_EQ(rig.gauge.Remaining, "1 Hr 16.11 Min");
  EXPECT_EQ(rig.gauge.Elapsed, "1 Hr 10.00 Min");
}

TEST(Gauge2, CancelAsksAndOnlyYesStops) {
  GaugeRig rig;
  rig.gauge.Begin("Building", "", 100, "Cancel BSC Processing?");
  rig.prompter.answer(Answer::No);
  rig.gauge.CancelClick();
  EXPECT_EQ(rig.prompter.last().caption, "Cancel Current Processing?");
  EXPECT_EQ(rig.prompter.last().text, "Cancel BSC Processing?");
  EXPECT_EQ(rig.prompter.last().icon, Icon::Question);
  EXPECT_EQ(rig.prompter.last().buttons, Buttons::YesNo);
  EXPECT_TRUE(rig.gauge.Running());
  EXPECT_FALSE(rig.gauge.Closed);
  rig.prompter.answer(Answer::Yes);
  rig.gauge.CancelClick();
  EXPECT_FALSE(rig.gauge.Running());
  EXPECT_TRUE(rig.gauge.OkVisible);
  EXPECT_FALSE(rig.gauge.CancelVisible);
  EXPECT_TRUE(rig.gauge.Closed);
  // Begin starts it again.
  rig.gauge.Begin("Again", "", 10, "q");
  EXPECT_TRUE(rig.gauge.Running());
}

TEST(Gauge2, ACallerLoopStopsAtItsNextUpdateAfterYes) {
  GaugeRig rig;
  rig.gauge.Begin("Loop", "", 1000, "Stop?");
  int processed = 0;
  for (int i = 1; i <= 1000 && rig.gauge.Running(); ++i) {
    processed = i;
    if (i % 100 == 0) {
      rig.gauge.Update("", std::to_string(i), i);
      if (i == 300) {
        rig.prompter.answer(Answer::Yes);
        rig.gauge.CancelClick();
      }
    }
  }
  EXPECT_EQ(processed, 300);
}

TEST(Gauge1, PercentOfTotal) {
  EXPECT_EQ(GaugePercent(0, 200), 0);
  EXPECT_EQ(GaugePercent(1, 200), 1);   // 0.5 rounds away from zero
  EXPECT_EQ(GaugePercent(199, 200), 100);
  EXPECT_EQ(GaugePercent(5, 0), 0);
}

} // namespace
} // namespace stelo
