// The galaxy and quasar catalogue builders of the edit-mode tools: PGC and CfA redshift catalogue conversions, their merge, and the Véron-Cetty & Véron quasar conversion.
#include "catalogue_tools/GlxyFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "catalogue_tools/NkdEyeFl.h"
#include "foundations/DateTime.h"
#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "ui/Prompter.h"

namespace stelo {

namespace {

const std::string kCrLf = "\r\n";

// Columns a..b (counted from 1) of a line, blanks trimmed; "" past the end.
std::string Cols(const std::string &line, size_t a, size_t b) {
  if (line.size() < a) return {};
  return Trim(line.substr(a - 1, b - a + 1));
}

bool Number(const std::string &text, double &value) {
  if (text.empty() || !IsFloat(text)) return false;
  value = static_cast<double>(StrToFloat(text));
  return std::isfinite(value);
}

// Hours or degrees from three columns; false when one is unreadable.
bool Sexagesimal(const std::string &a, const std::string &b, const std::string &c, double &value) {
  double x, y, z;
  if (!Number(a, x) || !Number(b, y) || !Number(c, z)) return false;
  value = x + y / 60 + z / 3600;
  return true;
}

std::string FileMessage(const std::string &lead, const std::string &path) {
  return lead + kCrLf + kCrLf + "File Name: " + path;
}

std::vector<std::string> TextLines(const std::string &bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(Win1252ToUtf8(line));
    start = end + 1;
  }
  return lines;
}

std::string Fixed(int decimals, double v) { return FixedText(decimals, v); }

} // namespace

// ---------------------------------------------------------------------------------------------

void CatalogueBuilderBase::BeginProgress(const std::string &fileName, int64_t expected, const std::string &cancelQuestion) {
  if (progress) progress->Show(ProgressCaption, fileName, std::max<int64_t>(1, expected), cancelQuestion);
}

void CatalogueBuilderBase::EndProgress() {
  if (progress) progress->Hide();
}

bool CatalogueBuilderBase::KeepGoing(const std::string &question) {
  // The window is brought up to date every 64 records (and at the first).
  if (progress && ProgressCount % 64 == 1 && !progress->Update(ProgressCount)) return false;
  if (!cancelPressed || !cancelPressed()) return true;
  return prompter_.ask("Cancel?", question, Icon::Question, Buttons::YesNo) != Answer::Yes;
}

bool CatalogueBuilderBase::MayReplace(const std::string &path) {
  if (!FileExists(path)) return true;
  return prompter_.ask("Overwrite Existing File?", path + " already exists.  Delete and replace it?", Icon::Question,
                       Buttons::YesNo) == Answer::Yes;
}

bool CatalogueBuilderBase::ReportBadLine(const std::string &line) {
  return prompter_.ask("Processing Error!", line, Icon::Warning, Buttons::OkCancel) != Answer::Cancel;
}

// ---------------------------------------------------------------------------------------------
// Galaxies

bool GlxyFileObj::ParsePGCLine(const std::string &line, GalaxyCatRec &rec) {
  rec = GalaxyCatRec{};
  double ra, dec;
  if (!Sexagesimal(Cols(line, 7, 8), Cols(line, 9, 10), Cols(line, 11, 14), ra) || ra < 0 || ra >= 24) return false;
  if (!Sexagesimal(Cols(line, 16, 17), Cols(line, 18, 19), Cols(line, 20, 21), dec) || dec > 90) return false;
  rec.ra = ra;
  rec.dec = line.size() >= 15 && line[14] == '-' ? -dec : dec;
  const char type = line.size() >= 40 ? line[39] : ' ';
  switch (type) {
  case 'C': rec.T = -6; break;
  case 'D': rec.T = 16; break;
  case 'E': rec.T = -7; break;
  case 'I': rec.T = 10; break;
  case 'L': rec.T = -2; break;
  case 'S': rec.T = 20; break;
  default: rec.T = 0; break;
  }
  rec.bar = line.size() >= 41 ? line[40] : ' ';
  if (line.size() >= 42 && line[41] == 'R') rec.feature = 'R';
  else if (line.size() >= 43 && line[42] == 'M') rec.feature = 'D';
  double v;
  if (Number(Cols(line, 44, 49), v)) rec.majorDiam = static_cast<float>(v);
  if (Number(Cols(line, 52, 56), v)) rec.minorDiam = static_cast<float>(v);
  rec.mag = Number(Cols(line, 60, 63), v) && v >= 0.5 ? static_cast<float>(v) : 30.0f;
  if (Number(Cols(line, 67, 71), v)) rec.z = static_cast<float>(v * 100000 / 29979245800.0);
  if (Number(Cols(line, 74, 76), v)) rec.posAngle = static_cast<int16_t>(std::lround(v));
  rec.other = ("PGC " + Cols(line, 1, 5)).substr(0, 11);
  rec.kind = kGalaxyOther;
  const std::string names = line.size() >= 79 ? line.substr(78, 15) : std::string();
  if (names.starts_with("NGC")) {
    rec.kind = kGalaxyNGC;
    rec.number = Trim(names.size() > 4 ? names.substr(4) : "").substr(0, 7);
  } else if (names.starts_with("IC")) {
    rec.kind = kGalaxyIC;
    rec.number = Trim(names.size() > 3 ? names.substr(3) : "").substr(0, 7);
  }
  return true;
}

bool GlxyFileObj::ParseCfALine(const std::string &line, GalaxyCatRec &rec) {
  rec = GalaxyCatRec{};
  double ra, dec;
  if (!Sexagesimal(Cols(line, 12, 13), Cols(line, 14, 15), Cols(line, 16, 19), ra) || ra < 0 || ra >= 24) return false;
  if (!Sexagesimal(Cols(line, 21, 22), Cols(line, 23, 24), Cols(line, 25, 26), dec) || dec > 90) return false;
  rec.ra = ra;
  rec.dec = line.size() >= 20 && line[19] == '-' ? -dec : dec;
  double v;
  rec.mag = Number(Cols(line, 27, 31), v) ? static_cast<float>(v) : 30.0f;
  if (Number(Cols(line, 32, 36), v)) rec.z = static_cast<float>(v / 299792.5);
  rec.T = Number(Cols(line, 45, 46), v) ? static_cast<int8_t>(std::lround(std::clamp(v, -99.0, 99.0))) : 0;
  rec.bar = line.size() >= 47 ? line[46] : ' ';
  rec.lumDigit = line.size() >= 48 ? line[47] : ' ';
  rec.feature = line.size() >= 49 ? line[48] : ' ';
  if (Number(Cols(line, 50, 55), v)) rec.majorDiam = static_cast<float>(v);
  const std::string name = Cols(line, 1, 11);
  rec.kind = kGalaxyOther;
  if (!name.empty() && (name[0] == 'N' || name[0] == 'I')) {
    std::string rest = TrimLeft(name.substr(1));
    const std::string number = TakeToken(rest, ' ');
    if (!number.empty() && std::isdigit(static_cast<unsigned char>(number[0]))) {
      rec.kind = name[0] == 'N' ? kGalaxyNGC : kGalaxyIC;
      rec.number = number.substr(0, 7);
    }
  }
  if (rec.kind == kGalaxyOther) rec.other = name.substr(0, 11);
  return true;
}

bool GlxyFileObj::WriteCatalogue(std::vector<GalaxyCatRec> &recs, const std::string &path) {
  std::stable_sort(recs.begin(), recs.end(), GalaxyCatLess);
  if (WriteFileAtomically(path, GalaxyCatalogueBytes(recs)) != 0) {
    prompter_.tell("File Error!", FileMessage("Unable to open new Galaxy File.", path), Icon::Stop);
    return false;
  }
  const std::string index = GalaxyIndexName(path);
  if (WriteFileAtomically(index, GalaxyIndexBytes(MakeGalaxyIndex(recs))) != 0) {
    prompter_.tell("File Error!", FileMessage("Unable to open new Galaxy Index File.", index), Icon::Stop);
    return false;
  }
  return true;
}

void GlxyFileObj::DescribeCatalogue(const std::string &input, const std::string &output, long processed,
                                    const std::vector<GalaxyCatRec> &recs) {
  Report.push_back("Galaxy Data File Report");
  Report.push_back("");
  Report.push_back("Input File: " + input);
  Report.push_back("Output File: " + output);
  Report.push_back("Records Processed: " + std::to_string(processed));
  Report.push_back("Records Written: " + std::to_string(recs.size()));
  if (!recs.empty()) {
    float m0 = 99, m1 = -99, z0 = 99, z1 = -99;
    for (const GalaxyCatRec &g : recs) {
      m0 = std::min(m0, g.mag), m1 = std::max(m1, g.mag);
      z0 = std::min(z0, g.z), z1 = std::max(z1, g.z);
    }
    Report.push_back("Magnitude Range: " + Fixed(2, m0) + " to " + Fixed(2, m1));
    Report.push_back("Redshift Range: " + Fixed(5, z0) + " to " + Fixed(5, z1));
  }
  std::array<long, 3> kinds{};
  std::array<long, 24> hours{};
  for (const GalaxyCatRec &g : recs) {
    ++kinds[std::min<int>(g.kind, 2)];
    ++hours[std::clamp(static_cast<int>(g.ra), 0, 23)];
  }
  Report.push_back("NGC Galaxies: " + std::to_string(kinds[0]));
  Report.push_back("IC Galaxies: " + std::to_string(kinds[1]));
  Report.push_back("Other Galaxies: " + std::to_string(kinds[2]));
  Report.push_back("");
  Report.push_back("Counts by RA Zones");
  for (int h = 0; h < 24; ++h)
    Report.push_back("Zone " + std::to_string(h) + ": " + std::to_string(hours[h]) + " Records");
}

bool GlxyFileObj::MakeFromPGC(const std::string &inputName, Extended magLimit) {
  Report.clear();
  ReportTitle = "PGC Conversion Report";
  const std::string output = dataDir_ + "KEPO_PGC.DAT";
  if (!MayReplace(output)) return false;
  std::string bytes;
  if (int io = ReadFileBytes(inputName, bytes); io != 0) {
    prompter_.tell("File Error!", FileMessage("Unable to open PGC Catalog.", inputName) + kCrLf + IOErrorText(io),
                   Icon::Stop);
    return false;
  }
  ProgressCaption = "Processing PGC Catalog";
  ProgressCount = 0;
  const std::vector<std::string> lines = TextLines(bytes);
  BeginProgress(inputName, static_cast<int64_t>(lines.size()), "Cancel PGC Processing?");
  const ProgressEnd end{*this};
  std::vector<GalaxyCatRec> recs;
  long processed = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    if (line.size() >= 142 && line[141] == '+') ++i; // a continuation line follows
    if (Trim(line).empty()) continue;
    ++processed;
    ProgressCount = processed;
    if (!KeepGoing("Cancel PGC Processing?")) return false;
    GalaxyCatRec rec;
    if (!ParsePGCLine(line, rec)) {
      if (!ReportBadLine(line)) return false;
      continue;
    }
    if (rec.mag <= magLimit && rec.z != 0) recs.push_back(std::move(rec));
  }
  if (!WriteCatalogue(recs, output)) return false;
  DescribeCatalogue(inputName, output, processed, recs);
  return true;
}

bool GlxyFileObj::MakeFromCfA(const std::string &inputName, Extended magLimit) {
  Report.clear();
  ReportTitle = "CFA Conversion Report";
  const std::string output = dataDir_ + "KEPO_CFA.DAT";
  if (!MayReplace(output)) return false;
  std::string bytes;
  if (ReadFileBytes(inputName, bytes) != 0) {
    prompter_.tell("File Error!", FileMessage("Unable to open CFA Redshift Catalog.", inputName), Icon::Stop);
    return false;
  }
  ProgressCaption = "Processing CFA Redshift Catalog";
  ProgressCount = 0;
  std::vector<GalaxyCatRec> recs;
  long processed = 0;
  const std::vector<std::string> lines = TextLines(bytes);
  BeginProgress(inputName, static_cast<int64_t>(lines.size()), "Cancel CFA Processing?");
  const ProgressEnd end{*this};
  for (const std::string &line : lines) {
    if (Trim(line).empty()) continue;
    ++processed;
    ProgressCount = processed;
    if (!KeepGoing("Cancel CFA Processing?")) return false;
    GalaxyCatRec rec;
    if (!ParseCfALine(line, rec)) {
      if (!ReportBadLine(line)) return false;
      continue;
    }
    if (rec.T <= 20 && rec.mag <= magLimit && rec.z != 0) recs.push_back(std::move(rec));
  }
  if (!WriteCatalogue(recs, output)) return false;
  DescribeCatalogue(inputName, output, processed, recs);
  return true;
}

bool GlxyFileObj::MergePGCWithCfA() {
  Report.clear();
  ReportTitle = "PGC_CFA Merge Report";
  const std::string cfaPath = dataDir_ + "KEPO_CFA.DAT", pgcPath = dataDir_ + "KEPO_PGC.DAT";
  const std::string output = dataDir_ + "KEPO_GLX.DAT";
  auto load = [&](const std::string &path, std::vector<GalaxyCatRec> &out) {
    std::string bytes;
    int io = ReadFileBytes(path, bytes);
    if (io == 0 && bytes.size() % kGalaxyCatRecSize != 0) io = 106;
    if (io != 0) {
      prompter_.tell("Galaxy Catalog File Error!",
                     FileMessage("Unable to Open Galaxy Catalog File!", path) + kCrLf + IOErrorText(io), Icon::Stop);
      return false;
    }
    for (size_t i = 0; i < bytes.size(); i += kGalaxyCatRecSize)
      out.push_back(ReadGalaxyCatRec(reinterpret_cast<const uint8_t *>(bytes.data()) + i));
    return true;
  };
  std::vector<GalaxyCatRec> cfa, pgc;
  if (!load(cfaPath, cfa) || !load(pgcPath, pgc)) return false;
  if (!MayReplace(output)) return false;
  ProgressCaption = "Merging PGC with CFA";
  ProgressCount = 0;
  BeginProgress(pgcPath, static_cast<int64_t>(pgc.size()), "Cancel Merge?");
  const ProgressEnd end{*this};

  // The CfA galaxies by designation kind: NGC and IC by number, the others sorted by right ascension.
  std::map<std::string, size_t> ngc, ic;
  std::vector<size_t> others;
  for (size_t i = 0; i < cfa.size(); ++i) {
    if (cfa[i].kind == kGalaxyNGC) ngc.emplace(cfa[i].number, i);
    else if (cfa[i].kind == kGalaxyIC) ic.emplace(cfa[i].number, i);
    else others.push_back(i);
  }
  std::sort(others.begin(), others.end(), [&](size_t a, size_t b) { return cfa[a].ra < cfa[b].ra; });
  std::array<long, 3> matched{}, added{};
  std::vector<GalaxyCatRec> merged = cfa;
  long processed = 0;
  for (const GalaxyCatRec &p : pgc) {
    ++processed;
    ProgressCount = processed;
    if (!KeepGoing("Cancel Merge?")) return false;
    long at = -1;
    if (p.kind == kGalaxyNGC) {
      if (auto it = ngc.find(p.number); it != ngc.end()) at = static_cast<long>(it->second);
    } else if (p.kind == kGalaxyIC) {
      if (auto it = ic.find(p.number); it != ic.end()) at = static_cast<long>(it->second);
    } else {
      // Within 30" on the flat sky, searched around the right ascension of the PGC galaxy.
      const double cosDec = std::max(1e-6, std::cos(p.dec * M_PI / 180));
      const double window = 0.008333 / (15 * cosDec);
      auto lo = std::lower_bound(others.begin(), others.end(), p.ra - window,
                                 [&](size_t i, double ra) { return cfa[i].ra < ra; });
      for (auto it = lo; it != others.end() && cfa[*it].ra <= p.ra + window; ++it) {
        const double dx = (cfa[*it].ra - p.ra) * 15 * cosDec, dy = cfa[*it].dec - p.dec;
        if (std::sqrt(dx * dx + dy * dy) < 0.008333) {
          at = static_cast<long>(*it);
          break;
        }
      }
    }
    const int k = std::min<int>(p.kind, 2);
    if (at >= 0) {
      GalaxyCatRec &c = merged[at];
      c.ra = p.ra;
      c.dec = p.dec;
      c.majorDiam = p.majorDiam;
      c.minorDiam = p.minorDiam;
      c.mag = p.mag;
      c.posAngle = p.posAngle;
      ++matched[k];
    } else {
      merged.push_back(p);
      ++added[k];
    }
  }
  if (!WriteCatalogue(merged, output)) return false;
  Report.push_back("PGC Records Processed: " + std::to_string(processed));
  Report.push_back("NGC Galaxies Matched: " + std::to_string(matched[0]) + ",  Added: " + std::to_string(added[0]));
  Report.push_back("IC Galaxies Matched: " + std::to_string(matched[1]) + ",  Added: " + std::to_string(added[1]));
  Report.push_back("Other Galaxies Matched: " + std::to_string(matched[2]) + ",  Added: " + std::to_string(added[2]));
  Report.push_back("Records Written: " + std::to_string(merged.size()));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Quasars

bool QSOFileObj::ParseVeronLine(const std::string &line, QSOCatRec &rec) {
  rec = QSOCatRec{};
  double ra, dec, z, v;
  if (!Sexagesimal(Cols(line, 22, 23), Cols(line, 25, 26), Cols(line, 28, 31), ra) || ra < 0 || ra > 24) return false;
  if (!Sexagesimal(Cols(line, 34, 35), Cols(line, 37, 38), Cols(line, 40, 41), dec) || dec < 0 || dec > 90)
    return false;
  if (!Number(Cols(line, 71, 75), z)) return false;
  rec.name = Cols(line, 3, 19).substr(0, 17);
  rec.ra = ra;
  rec.dec = line.size() >= 33 && line[32] == '-' ? -dec : dec;
  rec.z = static_cast<float>(z);
  rec.v = Number(Cols(line, 83, 87), v) ? static_cast<float>(v) : 30.0f;
  rec.bMinusV = Number(Cols(line, 89, 93), v) ? static_cast<float>(v) : 30.0f;
  rec.uMinusB = Number(Cols(line, 95, 99), v) ? static_cast<float>(v) : 30.0f;
  return true;
}

bool QSOFileObj::MakeFromVeron(const std::string &inputName, Extended magLimit, const std::string &qsoCatName) {
  Report.clear();
  ReportTitle = "QSO File Report";
  const std::string output = dataDir_ + qsoCatName;
  if (!MayReplace(output)) return false;
  std::string bytes;
  if (ReadFileBytes(inputName, bytes) != 0) {
    prompter_.tell("File Error!", FileMessage("Unable to open QSO Data File.", inputName), Icon::Stop);
    return false;
  }
  ProgressCaption = "Processing QSO Data File";
  ProgressCount = 0;
  std::vector<QSOCatRec> recs;
  long processed = 0;
  const std::vector<std::string> lines = TextLines(bytes);
  BeginProgress(inputName, static_cast<int64_t>(lines.size()), "Cancel QSO Processing?");
  const ProgressEnd end{*this};
  for (const std::string &line : lines) {
    if (Trim(line).empty()) continue;
    ++processed;
    ProgressCount = processed;
    if (!KeepGoing("Cancel QSO Processing?")) return false;
    QSOCatRec q;
    if (!ParseVeronLine(line, q)) continue; // lines without position or redshift are not quasars of the list
    if (q.v > 0 && q.v <= magLimit) recs.push_back(std::move(q));
  }
  // Colours the table lacks: the mean of the known values, marked as assigned.
  double sumBV = 0, sumUB = 0;
  long nBV = 0, nUB = 0, aBV = 0, aUB = 0;
  for (const QSOCatRec &q : recs) {
    if (q.bMinusV <= 29) sumBV += q.bMinusV, ++nBV;
    if (q.uMinusB <= 29) sumUB += q.uMinusB, ++nUB;
  }
  const double meanBV = nBV ? sumBV / nBV : 0, meanUB = nUB ? sumUB / nUB : 0;
  for (QSOCatRec &q : recs) {
    if (q.bMinusV > 29) q.bMinusV = static_cast<float>(meanBV), q.bvAssigned = true, ++aBV;
    if (q.uMinusB > 29) q.uMinusB = static_cast<float>(meanUB), q.ubAssigned = true, ++aUB;
  }
  std::stable_sort(recs.begin(), recs.end(), [](const QSOCatRec &a, const QSOCatRec &b) { return a.ra < b.ra; });
  std::string out;
  for (const QSOCatRec &q : recs) WriteQSOCatRec(out, q);
  if (WriteFileAtomically(output, out) != 0) {
    prompter_.tell("File Error!", FileMessage("Unable to open new QSO File.", output), Icon::Stop);
    return false;
  }
  Report.push_back("QSO Data File Report");
  Report.push_back("");
  Report.push_back("Input File: " + inputName);
  Report.push_back("Output File: " + output);
  Report.push_back("Records Processed: " + std::to_string(processed));
  Report.push_back("Records Written: " + std::to_string(recs.size()));
  if (!recs.empty()) {
    float m0 = 99, m1 = -99, z0 = 99, z1 = -99;
    for (const QSOCatRec &q : recs) {
      m0 = std::min(m0, q.v), m1 = std::max(m1, q.v);
      z0 = std::min(z0, q.z), z1 = std::max(z1, q.z);
    }
    Report.push_back("Magnitude Range: " + Fixed(2, m0) + " to " + Fixed(2, m1));
    Report.push_back("Redshift Range: " + Fixed(3, z0) + " to " + Fixed(3, z1));
  }
  Report.push_back("Mean B-V = " + Fixed(3, meanBV) + ", N = " + std::to_string(nBV));
  Report.push_back("Mean B-V Assigned to " + std::to_string(aBV) + " Objects");
  Report.push_back("Mean U-B = " + Fixed(3, meanUB) + ", N = " + std::to_string(nUB));
  Report.push_back("Mean U-B Assigned to " + std::to_string(aUB) + " Objects");
  return true;
}

} // namespace stelo
