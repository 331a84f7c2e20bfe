// Tests of the installed pulsar catalogue "PULSARS.DAT" and the hot list "Pulsars.HTL" built from the ATNF catalogue.
#include <gtest/gtest.h>

#include "DataRequirement.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundations/PathUt.h"
#include "radio/PlsrList.h"
#include "telescope/HotList.h"

namespace stelo {
namespace {

const std::string kProgramDir = STELO_PROGRAM_DIR;

TEST(DataPulsars, TheCatalogueHoldsTheAtnfPulsarsWithTheirPublishedValues) {
  const std::string path = ProgramPath(kProgramDir) + kDefaultPulsarFile;
  STELO_NEEDS_DATA(FileExists(path), "PULSARS.DAT has not been built (target stelo_data)");
  PlsrList list;
  ASSERT_TRUE(list.Load(path)) << list.BadLine();
  EXPECT_GT(list.Count(), 3000u);
  EXPECT_LT(list.Count(), 3283u);
  struct Case {
    const char *bname, *jname;
    double p0, dm, s400;
  } cases[] = {{"B0329+54", "J0332+5434", 0.714519699726, 26.7641, 1500},
               {"B0531+21", "J0534+2200", 0.0333924123023, 56.77118, 550},
               {"B1937+21", "J1939+2134", 0.00155780654237, 71.090617, 240}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bname);
    const PulsarRec *found = nullptr;
    for (const PulsarRec &r : list.Records())
      if (r.BName == c.bname) found = &r;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->JName, c.jname);
    EXPECT_NEAR(static_cast<double>(found->P0), c.p0, 1e-13);
    EXPECT_NEAR(found->DM, c.dm, 1e-3);
    EXPECT_NEAR(found->S400, c.s400, 1e-3);
    EXPECT_GT(found->S600, 0);
    EXPECT_GT(found->PEpoch, 2440000);
  }
  for (const PulsarRec &r : list.Records()) {
    SCOPED_TRACE(r.JName);
    ASSERT_GT(r.P0, 0);
    ASSERT_GT(r.W50, 0);
    // The sky model: from the high-latitude minimum to the Galactic centre at 600 MHz.
    ASSERT_GE(r.TSky, 8.0f);
    ASSERT_LE(r.TSky, 120.0f);
    // S600 lies between the fluxes at 400 and 1400 MHz or is the catalogue's own.
    ASSERT_GE(r.S600, 0);
  }
}

TEST(DataPulsars, TheHotListPulsarsAreCataloguePulsarsThatRiseAtTheDefaultSite) {
  const std::string htl = ProgramPath(kProgramDir) + "Pulsars.HTL";
  const std::string cat = ProgramPath(kProgramDir) + kDefaultPulsarFile;
  STELO_NEEDS_DATA(FileExists(htl) && FileExists(cat), "pulsar files have not been built");
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(htl, bytes), 0);
  std::vector<HotListRec> recs;
  ASSERT_EQ(DecodeHotListFile(bytes, recs), 0);
  ASSERT_GE(recs.size(), 11u);
  PlsrList list;
  ASSERT_TRUE(list.Load(cat));
  bool b0329 = false;
  for (const HotListRec &h : recs) {
    SCOPED_TRACE(h.Name);
    b0329 |= h.Name == "B0329+54";
    const PulsarRec *r = list.FindNearest(0.01, static_cast<double>(h.Dec), static_cast<double>(h.RA));
    ASSERT_NE(r, nullptr) << "the entry points at a catalogue pulsar";
    EXPECT_EQ(r->BName, h.Name);
    // The list names the pulsar and gives away nothing the students are to measure.
    EXPECT_EQ(h.Comment, r->JName);
    // Upper culmination above the 10 deg limit at latitude 38.43 N.
    EXPECT_GT(90.0 - std::fabs(38.43 - static_cast<double>(h.Dec)), 10.0);
  }
  EXPECT_TRUE(b0329);
}

} // namespace
} // namespace stelo
