// The pulsar parameters: one catalogue record with its period at a chosen date and its distance for an electron
// density, stepping through the catalogue and finding pulsars by name.
#pragma once

#include <string>

#include "foundations/Extended.h"
#include "radio/PlsrList.h"

namespace stelo {

class Prompter;

struct PlsrDataFields {
  std::string JName, BName, RA, Dec, P0, PDot, PEpoch, TSky, DM, W50, S400, S600, S1400, Date, Density, Period,
      Distance;
};

class PlsrDataModel {
public:
  PlsrDataModel(PlsrList &list, Prompter &prompter) : list_(list), prompter_(prompter) {}

  // Shows the first record whose JName contains currentJName (or the first record) at the date jd with the
  // electron density 0.03 cm^-3.
  void Activate(const std::string &currentJName, Extended jd);
  PlsrDataFields Fields() const;
  const PulsarRec *Record() const { return list_.Current(); }

  // "&Next" / "&Prev": false at the ends (the window beeps).
  bool Next() { return list_.Next(); }
  bool Prev() { return list_.Prev(); }
  // "&Update": the non-empty fields (date as JD - 2400000, density in cm^-3); false when one is not a number.
  bool Update(const std::string &dateText, const std::string &densityText);
  // "&Reset": the current date and 0.03.
  void Reset(Extended jd);
  // The find dialog: the first record whose chosen name contains the text; otherwise the message and the
  // previous record stays.
  bool Find(const std::string &text, bool j2000);

  Extended JD = 0;
  double Density = 0.03;
  Extended PeriodAt() const;
  long Distance() const;

private:
  PlsrList &list_;
  Prompter &prompter_;
};

} // namespace stelo
