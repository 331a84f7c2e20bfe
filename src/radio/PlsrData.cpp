// The pulsar parameters: one catalogue record with its period at a chosen date and its distance for an electron
// density, stepping through the catalogue and finding pulsars by name.
#include "radio/PlsrData.h"

#include <cmath>

#include "foundations/DateTime.h"
#include "foundations/StringUt.h"
#include "ui/Prompter.h"

namespace stelo {

void PlsrDataModel::Activate(const std::string &currentJName, Extended jd) {
  list_.First();
  if (!currentJName.empty())
    for (size_t i = 0; i < list_.Count(); ++i)
      if (list_.At(i).JName.find(currentJName) != std::string::npos) {
        list_.SetPosition(i);
        break;
      }
  Reset(jd);
}

void PlsrDataModel::Reset(Extended jd) {
  JD = jd;
  Density = 0.03;
}

Extended PlsrDataModel::PeriodAt() const {
  const PulsarRec *r = Record();
  return r ? r->P0 + (JD - r->PEpoch) * 86400.0L * r->PDot : 0;
}

long PlsrDataModel::Distance() const {
  const PulsarRec *r = Record();
  return r && Density > 0 ? std::lround(r->DM / Density) : 0;
}

PlsrDataFields PlsrDataModel::Fields() const {
  PlsrDataFields f;
  const PulsarRec *r = Record();
  f.Date = FixedText(8, JD - 2400000.0L);
  f.Density = FixedText(3, Density);
  if (!r) return f;
  f.JName = r->JName;
  f.BName = r->BName;
  f.RA = HMSText(2, true, r->RAHrs);
  f.Dec = DMSText(1, true, r->DecDeg);
  f.P0 = FixedText(12, r->P0);
  f.PDot = ExpText(5, r->PDot);
  f.PEpoch = FixedText(4, r->PEpoch - 2400000.0L);
  f.TSky = FixedText(1, r->TSky);
  f.DM = FixedText(2, r->DM);
  f.W50 = FixedText(1, r->W50);
  f.S400 = FixedText(1, r->S400);
  f.S600 = FixedText(1, r->S600);
  f.S1400 = FixedText(1, r->S1400);
  f.Period = FixedText(12, PeriodAt());
  f.Distance = std::to_string(Distance());
  return f;
}

bool PlsrDataModel::Update(const std::string &dateText, const std::string &densityText) {
  auto blank = [](const std::string &t) { return t.find_first_not_of(" \t") == std::string::npos; };
  const std::string d = blank(dateText) ? "" : dateText, n = blank(densityText) ? "" : densityText;
  if ((!d.empty() && !IsFloat(d)) || (!n.empty() && (!IsFloat(n) || StrToFloat(n) <= 0))) return false;
  if (!d.empty()) JD = StrToFloat(d) + 2400000.0L;
  if (!n.empty()) Density = static_cast<double>(StrToFloat(n));
  return true;
}

bool PlsrDataModel::Find(const std::string &text, bool j2000) {
  const std::string t = text.substr(0, 12);
  for (size_t i = 0; i < list_.Count(); ++i) {
    const std::string &name = j2000 ? list_.At(i).JName : list_.At(i).BName;
    if (!t.empty() && name.find(t) != std::string::npos) {
      list_.SetPosition(i);
      return true;
    }
  }
  prompter_.tell("Find Pulsar Data", "\"" + t + "\" Not Found in List!", Icon::Warning);
  return false;
}

} // namespace stelo
