// The survey fields of the large-scale-structure exercise: the northern strip through Coma cut into fields of half an hour of right ascension, one hot list of catalogue galaxies per field and the field list.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "DataBuild.h"
#include "foundations/PathUt.h"
#include "sky/GlxyCat.h"
#include "telescope/HotList.h"
#include "telescope/LSSFields.h"

namespace stelo::databuild {

namespace {

// "LSS0830.HTL" for the field that starts at 8h 30m.
std::string FieldFileName(double startRA) {
  const int minutes = static_cast<int>(std::lround(startRA * 60));
  char buf[32];
  std::snprintf(buf, sizeof buf, "LSS%02d%02d.HTL", minutes / 60, minutes % 60);
  return buf;
}

// "Strip 08h30-09h00" (17 characters: the width of the name column of the field list window).
std::string FieldName(double startRA, double endRA) {
  const int a = static_cast<int>(std::lround(startRA * 60)), b = static_cast<int>(std::lround(endRA * 60));
  char buf[48];
  std::snprintf(buf, sizeof buf, "Strip %02dh%02d-%02dh%02d", a / 60, a % 60, b / 60, b % 60);
  return buf;
}

} // namespace

LSSFieldsReport WriteLSSFields(const BuildConfig &cfg) {
  const std::string dir = ProgramPath(cfg.programDir.string());
  std::string bytes;
  if (ReadFileBytes(dir + kGalaxyCatalogueName, bytes) != 0)
    throw std::runtime_error("survey fields: cannot read the galaxy catalogue");
  std::vector<GalaxyCatRec> strip;
  for (size_t at = 0; at + kGalaxyCatRecSize <= bytes.size(); at += kGalaxyCatRecSize) {
    const GalaxyCatRec g = ReadGalaxyCatRec(reinterpret_cast<const uint8_t *>(bytes.data() + at));
    if (g.ra >= kLSSStripFirstRA && g.ra < kLSSStripLastRA && g.dec >= kLSSStripMinDec && g.dec <= kLSSStripMaxDec &&
        g.mag <= kLSSSurveyLimitV && g.z > 0)
      strip.push_back(g);
  }
  const int nFields = static_cast<int>(std::lround((kLSSStripLastRA - kLSSStripFirstRA) / kLSSFieldWidthRA));
  std::vector<std::vector<HotListRec>> fields(static_cast<size_t>(nFields));
  for (const GalaxyCatRec &g : strip) {
    const int k = std::clamp(static_cast<int>(std::floor((g.ra - kLSSStripFirstRA) / kLSSFieldWidthRA)), 0, nFields - 1);
    HotListRec h;
    h.Name = GalaxyRecName(g).substr(0, kHotListNameLen);
    h.RA = g.ra;
    h.Dec = g.dec;
    fields[static_cast<size_t>(k)].push_back(h);
  }

  LSSFieldsReport report;
  std::string list;
  std::ofstream manifest(cfg.programDir / "CGSC" / "MANIFEST.TXT", std::ios::binary | std::ios::app);
  for (int k = 0; k < nFields; ++k) {
    std::vector<HotListRec> &recs = fields[static_cast<size_t>(k)];
    std::stable_sort(recs.begin(), recs.end(), [](const HotListRec &a, const HotListRec &b) { return a.RA < b.RA; });
    const double start = kLSSStripFirstRA + k * kLSSFieldWidthRA;
    LSSFieldRec f;
    f.FieldFile = FieldFileName(start);
    f.FieldRA = static_cast<float>(start + kLSSFieldWidthRA / 2);
    f.FieldDec = static_cast<float>((kLSSStripMinDec + kLSSStripMaxDec) / 2);
    f.FieldName = FieldName(start, start + kLSSFieldWidthRA);
    const std::string htl = EncodeHotListFile(recs);
    if (WriteFileAtomically(dir + f.FieldFile, htl) != 0) throw std::runtime_error("cannot write " + f.FieldFile);
    manifest << "\r\n" << f.FieldFile << "\t" << recs.size() << "\t" << htl.size();
    list += LSSFieldFileLine(f) + "\r\n";
    const int n = static_cast<int>(recs.size());
    report.galaxies += n;
    report.fewest = k == 0 ? n : std::min(report.fewest, n);
    report.most = std::max(report.most, n);
  }
  report.fields = nFields;
  if (WriteFileAtomically(dir + "LSSFields.LST", list) != 0) throw std::runtime_error("cannot write LSSFields.LST");
  manifest << "\r\nLSSFields.LST\t" << nFields << "\t" << list.size() << "\r\n";
  return report;
}

} // namespace stelo::databuild
