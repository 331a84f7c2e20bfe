// Tests of the pulsar parameters: record shown first, derived period and distance, stepping and finding.
#include <gtest/gtest.h>

#include "radio/PlsrData.h"
#include "ui/Prompter.h"

namespace stelo {
namespace {

PulsarRec Psr(const std::string &j, const std::string &b, double raH, double dm) {
  PulsarRec r;
  r.JName = j;
  r.BName = b;
  r.RAHrs = raH;
  r.DecDeg = 54.578703;
  r.P0 = 0.714519699726L;
  r.PDot = 2.04826e-15L;
  r.PEpoch = 2446473.0L;
  r.DM = static_cast<float>(dm);
  r.W50 = 6.6f;
  return r;
}

struct PlsrDataFixture : ::testing::Test {
  PlsrList list;
  ScriptedPrompter prompter;
  void SetUp() override {
    std::string text;
    for (const PulsarRec &r : {Psr("J0034-0721", "B0031-07", 0.57, 11.38), Psr("J0332+5434", "B0329+54", 3.55, 30),
                               Psr("J0953+0755", "B0950+08", 9.89, 2.97)})
      text += FormatPulsarLine(r) + "\n";
    ASSERT_TRUE(list.LoadText(text));
  }
};

TEST_F(PlsrDataFixture, ShowsTheCurrentPulsarWithItsPeriodAtTheDateAndItsDistance) {
  PlsrDataModel m(list, prompter);
  m.Activate("J0332", 2446473.0L + 1000);
  PlsrDataFields f = m.Fields();
  EXPECT_EQ(f.BName, "B0329+54");
  EXPECT_EQ(f.P0, "0.714519699726");
  EXPECT_EQ(f.PEpoch, "46473.0000");
  // 1000 days later the period has grown by 1000 x 86400 x 2.04826e-15 s.
  EXPECT_EQ(f.Period, "0.714519876696");
  EXPECT_EQ(f.Distance, "1000") << "DM 30 at 0.03 cm^-3";
  EXPECT_EQ(f.Date, "47473.00000000");
  EXPECT_TRUE(m.Update("", "0.06"));
  EXPECT_EQ(m.Fields().Distance, "500");
  EXPECT_FALSE(m.Update("abc", ""));
  m.Reset(2446473.0L);
  EXPECT_EQ(m.Fields().Density, "0.030");
  m.Activate("J9999", 2446473.0L);
  EXPECT_EQ(m.Fields().JName, "J0034-0721") << "unknown current pulsar: the first record";
}

TEST_F(PlsrDataFixture, StepsStopAtTheEndsAndAFailedSearchKeepsTheRecord) {
  PlsrDataModel m(list, prompter);
  m.Activate("", 2450000.0L);
  EXPECT_FALSE(m.Prev());
  EXPECT_TRUE(m.Next());
  EXPECT_TRUE(m.Next());
  EXPECT_FALSE(m.Next());
  EXPECT_EQ(m.Fields().BName, "B0950+08");
  EXPECT_TRUE(m.Find("0329", false));
  EXPECT_EQ(m.Fields().JName, "J0332+5434");
  EXPECT_FALSE(m.Find("B1919", false));
  EXPECT_EQ(prompter.last().text, "\"B1919\" Not Found in List!");
  EXPECT_EQ(m.Fields().JName, "J0332+5434");
  EXPECT_TRUE(m.Find("J0034", true));
  EXPECT_EQ(m.Fields().BName, "B0031-07");
}

} // namespace
} // namespace stelo
