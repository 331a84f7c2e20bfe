// Randomised bytes for every reader of an outside file: damaged copies of well-formed files never crash a
// reader, never leave a half-changed record or list, and a refused file gets the reader's own message.
// A new reader is one more row of kReaders.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/PhotDlg1.h"
#include "analysis/SpClass.h"
#include "analysis/SpecMeas.h"
#include "foundations/Random.h"
#include "instruments/Spectrum.h"
#include "foundations/PathUt.h"
#include "foundations/Platform.h"
#include "foundations/StringUt.h"
#include "fuzz/MutatedInputs.h"
#include "session/KEPO_Obs.h"
#include "session/Options.h"
#include "session/RadiOpts.h"
#include "sky/StarCatFixture.h"
#include "sky/Star_Cat.h"
#include "telescope/HotList.h"
#include "ui/Bitmaps.h"
#include "ui/Cursors.h"
#include "ui/Prompter.h"

namespace stelo::fuzz {
namespace {

namespace fs = std::filesystem;

// A scratch directory for one reader's cases, removed afterwards.
class Scratch {
public:
  Scratch() {
    static std::atomic<int> serial{0};
    root_ = fs::temp_directory_path() / ("stelo-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::create_directories(root_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  // A file in the scratch directory, in the program's path form.
  std::string path(const std::string &name) const { return ProgramPath(root_.string()) + name; }
  std::string put(const std::string &name, const std::string &bytes) const {
    std::ofstream(root_ / name, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                           static_cast<std::streamsize>(bytes.size()));
    return path(name);
  }
  const fs::path &root() const { return root_; }

  // Per-reader state that lives across the cases (a catalogue directory, say).
  std::shared_ptr<void> state;

private:
  fs::path root_;
};

// A message a reader may show: its caption and the start of its text (empty: any text).
struct Documented {
  std::string caption;
  std::string textStart;
};

struct ReaderRow {
  const char *name;
  // Well-formed files, the starting points of the mutations.
  std::function<std::vector<std::string>(Scratch &)> valid;
  // Reads one file's bytes; true when the reader took the file. Checks its own invariants with EXPECT_*.
  std::function<bool(Scratch &, const std::string &bytes, ScriptedPrompter &)> read;
  // The messages this reader may show.
  std::function<std::vector<Documented>(Scratch &)> documented;
  // A file the reader does not take is always reported (false: the reader falls back without a word).
  bool refusalIsReported = true;
  int cases = 3000;
};

// Test names show the reader's name, not the row's bytes.
void PrintTo(const ReaderRow &row, std::ostream *os) { *os << row.name; }

// ---------------------------------------------------------------------------------------------------------
// Well-formed files

OptsRec SampleOptions() {
  OptsRec o;
  o.StoredVersion = "1.500";
  o.TitleBmp = "STELO.BMP";
  o.LogFl = "KEPOLOG.LOG";
  o.CGSCPath = "C:\\STELO\\CGSC\\";
  o.TblNum = "12";
  o.Scopes[0].Name = "0.4m Lehrteleskop \u00B7 S\u00FCd";
  o.Scopes[0].Site.Name = "Observatoire de Haute-Provence";
  o.Scopes[0].Aperture = 406.4f;
  o.Scopes[0].FocalLen = 4064.0f;
  o.CCDCam.Name = "CCD \u2013 ST-8";
  o.CCDCam.Width = 512;
  o.CCDCam.Height = 512;
  o.FldFctr = 3;
  return o;
}

RadiOptsRec SampleRadioOptions() {
  RadiOptsRec r;
  r.StoredVersion = "1.500";
  r.ViewBmp = "RADIOTEL.BMP";
  r.PlsrData = "PULSARS.DAT";
  r.SiteName = "NRAO \u2013 Green Bank, WV";
  r.SiteLong = -79.84167L * M_PI / 180;
  r.SiteLat = 38.43L * M_PI / 180;
  r.Aperture = 100;
  r.SampleRate = 5512;
  return r;
}

std::vector<HotListRec> SampleHotList() {
  return {{"Alcyone", 3.7914L, 24.105L, "\u03B7 Tau, brightest Pleiad"},
          {"M 45 \u2013 Plejaden", 3.79L, 24.1167L, "Sternhaufen \u00B0"},
          {"NGC 1435", 3.7714L, 23.78L, "reflection nebula"},
          {"", 0, -90, ""},
          {std::string(24, 'X'), 24, 90, std::string(40, 'c')}};
}

std::vector<StarZoneRec> SampleZone() {
  std::vector<StarZoneRec> recs;
  for (int i = 0; i < 60; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", 100 + i);
    recs.push_back(test::Star(1.0 + i / 60.0, 0.5 + (i * 7) % 60 / 10.0, 5 + (i % 10), number, 0.1 * (i % 15),
                              0.05 * (i % 9), i % 3 ? 50305000 : 0, static_cast<int16_t>(10 * i), static_cast<uint8_t>(i % 16)));
  }
  // Two at the field edges and one beyond the last field.
  recs.push_back(test::Star(0.9, 0.0, 8, "00001"));
  recs.push_back(test::Star(2.2, 7.5, 8, "00002"));
  recs.push_back(test::Star(23.8, 3.0, 8, "00003"));
  std::stable_sort(recs.begin(), recs.end(), StarZoneLess);
  return recs;
}

std::string ZoneBytes(const std::vector<StarZoneRec> &recs) {
  std::string bytes;
  for (const StarZoneRec &r : recs) WriteStarZoneRec(bytes, r);
  return bytes;
}

std::string RegionsBytes(int records) {
  // A grid of 7.5-degree bands, each cut into equal hour slices; record 0 is not a region.
  std::string bytes;
  WriteRegionRec(bytes, RegionRec{0, 0, 0, 0});
  for (int r = 1; r < records; ++r) {
    const int k = ZoneOfRegion(std::min(r, kRegionCount));
    const double lo = k <= 12 ? 7.5 * (k - 1) : -7.5 * (k - 12);
    const int first = k == 1 ? 1 : kZoneTable[k - 2].lastRegion + 1;
    const int n = kZoneTable[k - 1].lastRegion - first + 1;
    const double w = 24.0 / n;
    WriteRegionRec(bytes, RegionRec{(r - first) * w, (r - first + 1) * w, lo, lo + 7.5});
  }
  return bytes;
}

ObsResultRec SampleResult(const std::string &id, double day, Extended ra, Extended dec, Extended v, float z,
                          const std::string &remarks) {
  ObsResultRec r;
  r.ID = id;
  r.DateTime = day;
  r.RA = ra;
  r.Dec = dec;
  r.Values = {v + 0.5L, v + 0.25L, v, v - 0.25L, v - 0.5L};
  r.MagFlag = 1;
  r.SpCode = 50305000;
  r.Z = z;
  r.Vel = z * 299792.458f;
  r.Remarks = remarks;
  return r;
}

// The results of a run, saved in the form `ext` under `exercise`.
std::string ResultsFile(Scratch &s, int exercise, const std::string &ext) {
  ScriptedPrompter prompter;
  OptsRec opts;
  ObsResultsObj obs(prompter, opts, exercise);
  const double day = EncodeDateSerial(2009, 6, 1);
  for (const ObsResultRec &r :
       {SampleResult("Alcyone", day + 0.15, 3.7914L, 24.105L, 2.87L, 0, "first, with a comma"),
        SampleResult("\u00C9psilon \u00D6ri", day + 0.2, 8.8533L, -5.25L, 11.5L, 0.0123f, "30\u00B0 S\u00FCd"),
        SampleResult("Star C", day + 0.3, 23.99L, -0.5L, 9.001L, 0, "")}) {
    obs.List.GoToEnd();
    obs.List.InsertAfterCursor(r);
  }
  obs.RebuildLines();
  const std::string path = s.path("seed" + ext);
  const bool ok = ext == ".DAT" ? obs.WriteDataFile(path) : ext == ".CSV" ? obs.WriteCsvFile(path) : obs.WriteTextFile(path);
  EXPECT_TRUE(ok);
  std::string bytes;
  EXPECT_EQ(ReadFileBytes(path, bytes), 0);
  return bytes;
}

std::string ImageBytes(const QImage &image, const char *format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

QImage Gradient(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x ^ y) & 0xFF, (x * y) % 256));
  return image;
}

void PutLE(std::string &b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A classic 32 x 32 cursor: a 1-bit colour bitmap and its AND mask, hotspot (15, 15).
std::string MonoCursor() {
  std::string b;
  PutLE(b, 0, 2);
  PutLE(b, 2, 2);
  PutLE(b, 1, 2);
  b += std::string("\x20\x20\x02\x00", 4);
  PutLE(b, 15, 2);
  PutLE(b, 15, 2);
  PutLE(b, 40 + 8 + 128 + 128, 4);
  PutLE(b, 22, 4);
  PutLE(b, 40, 4);
  PutLE(b, 32, 4);
  PutLE(b, 64, 4);
  PutLE(b, 1, 2);
  PutLE(b, 1, 2);
  for (int i = 0; i < 6; ++i) PutLE(b, 0, 4);
  PutLE(b, 0x000000, 4);
  PutLE(b, 0xFFFFFF, 4);
  for (int y = 0; y < 32; ++y) PutLE(b, y == 15 ? 0xFFFFFFFFu : 0x00010000u, 4); // colour rows
  for (int y = 0; y < 32; ++y) PutLE(b, y == 15 ? 0u : 0xFFFEFFFFu, 4);         // AND rows
  return b;
}

std::string PngCursor() {
  const std::string png = ImageBytes(Gradient(48, 48), "PNG");
  std::string b;
  PutLE(b, 0, 2);
  PutLE(b, 2, 2);
  PutLE(b, 1, 2);
  b += std::string("\x30\x30\x00\x00", 4);
  PutLE(b, 3, 2);
  PutLE(b, 40, 2);
  PutLE(b, static_cast<uint32_t>(png.size()), 4);
  PutLE(b, 22, 4);
  return b + png;
}

// ---------------------------------------------------------------------------------------------------------
// Readers

bool ResultsRead(Scratch &s, const std::string &bytes, ScriptedPrompter &prompter, int exercise, const char *ext) {
  OptsRec opts;
  ObsResultsObj obs(prompter, opts, exercise);
  const ObsResultRec kept = SampleResult("Kept", 40000.25, 1, 1, 10, 0, "kept");
  obs.List.GoToEnd();
  obs.List.InsertAfterCursor(kept);
  const bool ok = obs.LoadFile(s.put(std::string("case") + ext, bytes));
  if (!ok) {
    EXPECT_EQ(obs.List.Count(), 1) << "a refused file changed the list";
    if (obs.List.Count() == 1) EXPECT_EQ(*obs.List.begin(), kept);
  } else {
    EXPECT_GE(obs.List.Count(), 1);
    EXPECT_EQ(obs.Lines.size(), static_cast<size_t>(obs.List.Count()) + 1);
    // Whatever was read fits its fields.
    for (const ObsResultRec &r : obs.List) {
      EXPECT_LE(Utf8Length(r.ID), static_cast<size_t>(kResultIDLen));
      EXPECT_LE(Utf8Length(r.Remarks), static_cast<size_t>(kResultRemarksLen));
      EXPECT_EQ(EncodeObsResult(r).size(), static_cast<size_t>(kObsResultRecSize));
    }
  }
  return ok;
}

std::vector<Documented> ResultsMessages(Scratch &s, const char *ext) {
  const std::string path = s.path(std::string("case") + ext);
  return {{"Retain Current Data?", "Do you want to add the file data to your current data?"},
          {"File Error!", "Cannot access results file " + path},
          {"No Data Loaded!", "File " + path + " does not contain saved photometric data!"},
          {"Data Not Loaded!", "This text file was created under the Hubble exercise!"},
          {"Data Not Loaded!", "This text file is not compatible with the Hubble exercise!"},
          {"Data Not Loaded!", "Data in file is incompatible with current settings!"}};
}

ReaderRow ResultsRow(const char *name, int exercise, const char *ext) {
  return {name, [=](Scratch &s) { return std::vector<std::string>{ResultsFile(s, exercise, ext)}; },
          [=](Scratch &s, const std::string &bytes, ScriptedPrompter &p) { return ResultsRead(s, bytes, p, exercise, ext); },
          [=](Scratch &s) { return ResultsMessages(s, ext); }};
}

// A field read from a zone file: every star inside the field, named by its zone.
bool ZoneRead(Scratch &s, const std::string &bytes, ScriptedPrompter &prompter, bool finder) {
  auto *cat = static_cast<test::StarCatDir *>(s.state.get());
  test::StarCatDir::writeFile(cat->zonePath("N0000"), bytes);
  std::unique_ptr<GSCFieldObj> field;
  if (finder)
    field = std::make_unique<FSCFieldObj>(cat->programDir(), prompter, 12.0f);
  else
    field = std::make_unique<NewGSCFieldObj>(cat->programDir(), prompter);
  const RegionList regions{1, 2, 593};
  const FieldSpec specs[] = {{0.9, 2.2, 0.0, 7.5, 20.0f, 0, 0, 0}, {23.5, 1.5, 1.0, 6.0, 9.0f, 0, 0, 0}};
  for (const FieldSpec &spec : specs) {
    field->LoadField(spec, regions, 2451545.0L);
    for (const FieldStarRec &star : field->stars) {
      const bool inside = spec.maxRA >= spec.minRA ? StarInField(spec, star.ra, star.dec, star.vMag)
                                                   : (StarInField({spec.minRA, 24, spec.minDec, spec.maxDec, spec.limitMag, 0, 0, 0},
                                                                  star.ra, star.dec, star.vMag) ||
                                                      StarInField({0, spec.maxRA, spec.minDec, spec.maxDec, spec.limitMag, 0, 0, 0},
                                                                  star.ra, star.dec, star.vMag));
      EXPECT_TRUE(inside) << star.name << " at " << star.ra << " h " << star.dec << " deg V " << star.vMag;
      EXPECT_EQ(star.name.rfind("N0000-", 0), 0u) << star.name;
      if (finder) EXPECT_LE(star.vMag, 12.0f);
    }
  }
  return true;
}

ReaderRow ZoneRow(const char *name, bool finder) {
  return {name,
          [](Scratch &s) {
            s.state = std::make_shared<test::StarCatDir>();
            return std::vector<std::string>{ZoneBytes(SampleZone())};
          },
          [=](Scratch &s, const std::string &bytes, ScriptedPrompter &p) { return ZoneRead(s, bytes, p, finder); },
          [](Scratch &) {
            return std::vector<Documented>{{"No Stars Found in Field!", "Possible Error in Field Parameters:\r\n\r\nMinRA: "}};
          },
          false};
}


// The spectra tools over a scratch program directory: options, a results list and the exercise.
struct SpectraTools {
  OptsRec opts;
  int exercise = ExerciseStellarSpectra;
  UniformRandom random{5};
  std::unique_ptr<ObsResultsObj> results;
  SpectraTools(Scratch &s, ScriptedPrompter &prompter) {
    opts.PgmDir = s.path("");
    opts.UserDir = s.path("");
    opts.SpIndxPath = s.path("INDEX.SPI");
    opts.ZLnsCat = "case.LST";
    opts.AtlList = "case.LST";
    opts.SpClassify = "case.LST";
    opts.CurMinLmda = 3700;
    opts.CurMaxLmda = 4700;
    results = std::make_unique<ObsResultsObj>(prompter, opts, exercise);
  }
};

std::string SampleSpectrum(bool header) {
  std::vector<int64_t> counts;
  for (int i = 0; i < 40; ++i) counts.push_back(500 + 37 * (i % 7));
  return SavedSpectrumText(header ? std::optional<std::string>("HR 1457") : std::nullopt, 4.598, 16.509, 0.87, 3700,
                           25, counts);
}

// A list file of one of the tools; `load` reads "case.LST" (or the given file) and says whether it took it.
ReaderRow SpectraListRow(const char *name, std::vector<std::string> valid,
                         std::function<bool(Scratch &, SpectraTools &, ScriptedPrompter &)> load,
                         std::vector<Documented> (*documented)(Scratch &), const char *file = "case.LST") {
  return {name, [valid](Scratch &) { return valid; },
          [load, file = std::string(file)](Scratch &s, const std::string &bytes, ScriptedPrompter &prompter) {
            s.put(file, bytes);
            SpectraTools tools(s, prompter);
            return load(s, tools, prompter);
          },
          documented, true, 1000};
}

const std::string kStandardFile = "STD.SP";

std::vector<ReaderRow> SpectraRows() {
  std::vector<ReaderRow> rows;
  rows.push_back(SpectraListRow(
      "ZLinesCatalog",
      {ZLinesCatalogLine("Galaxy Absorption Lines", "GALABS.LNS") + "\r\n" + ZLinesCatalogLine("Quasar, SDSS", "Q.LNS") +
       "\r\n"},
      [](Scratch &, SpectraTools &t, ScriptedPrompter &p) {
        SpectrumEngine e(t.opts, *t.results, t.exercise, p);
        e.Catalog = {{"Kept", "KEPT.LNS", true}};
        const bool ok = e.LoadCatalog();
        if (!ok) {
          EXPECT_EQ(e.Catalog.size(), 1u);
          EXPECT_EQ(e.Catalog[0].Description, "Kept");
        } else {
          for (const ZLinesCatEntry &c : e.Catalog) EXPECT_FALSE(c.FileName.empty());
        }
        return ok;
      },
      [](Scratch &s) {
        return std::vector<Documented>{
            {"File Error!", "Unable to Open Z Lines Catalog List File.\r\n\r\nFile Name: " + s.path("case.LST")}};
      }));
  rows.push_back(SpectraListRow(
      "ComparisonLineList",
      {LineListLine(3933.66, "Ca II K") + "\r\n" + LineListLine(1215.67, "Ly alpha 1216") + "\r\n" +
       LineListLine(6562.8, "H alpha") + "\r\n"},
      [](Scratch &s, SpectraTools &t, ScriptedPrompter &p) {
        s.put("case.LST", ZLinesCatalogLine("Lines", "case.LNS") + "\r\n");
        SpectrumEngine e(t.opts, *t.results, t.exercise, p);
        EXPECT_TRUE(e.LoadCatalog());
        e.Lines.Add({"Kept", "kept", 5000, 5000, false});
        const bool ok = e.SelectLines(0);
        if (!ok) {
          EXPECT_EQ(e.Lines.Lines.size(), 1u);
        } else {
          for (size_t i = 0; i < e.Lines.Lines.size(); ++i) {
            EXPECT_TRUE(std::isfinite(e.Lines.Lines[i].Rest) && e.Lines.Lines[i].Rest > 0);
            EXPECT_LE(Utf8Length(e.Lines.Lines[i].ID), 20u);
            if (i) EXPECT_LE(e.Lines.Lines[i - 1].Rest, e.Lines.Lines[i].Rest);
          }
        }
        return ok;
      },
      [](Scratch &s) {
        return std::vector<Documented>{{"File Error!", "Unable to Open Spectrum Lines List!\r\n\r\nFile Name: " +
                                                           s.path("case.LNS")}};
      },
      "case.LNS"));
  rows.push_back(SpectraListRow(
      "SavedSpectrumInMeasuringEngine", {SampleSpectrum(true), SampleSpectrum(false)},
      [](Scratch &s, SpectraTools &t, ScriptedPrompter &p) {
        t.exercise = ExerciseRedshiftDistance;
        SpectrumEngine e(t.opts, *t.results, t.exercise, p);
        e.Show();
        const double before = e.ViewMin;
        const bool ok = e.LoadSpectrumFile(s.path("case.SSP"));
        if (!ok) {
          EXPECT_EQ(e.Spectrum, nullptr);
          EXPECT_EQ(e.ViewMin, before);
        } else {
          EXPECT_LE(e.ViewMin, static_cast<double>(e.Spectrum->Start));
          EXPECT_GT(e.ViewMax, e.ViewMin);
          EXPECT_EQ(e.SpectrumYs().size(), 600u);
        }
        return ok;
      },
      [](Scratch &s) {
        return std::vector<Documented>{{"File Error", "Cannot Access Spectrum File.\r\nFile Name: " + s.path("case.SSP")}};
      },
      "case.SSP"));
  rows.push_back(SpectraListRow(
      "SavedSpectrumInClassification", {SampleSpectrum(true), SampleSpectrum(false)},
      [](Scratch &s, SpectraTools &t, ScriptedPrompter &p) {
        SpClassify c(t.opts, *t.results, t.exercise, p, t.random);
        c.Show();
        const bool ok = c.LoadUnknownFile(s.path("case.SSP"));
        if (!ok) EXPECT_EQ(c.Unknown, nullptr);
        else EXPECT_EQ(c.ViewValues(c.Unknown.get()).size(), 500u);
        return ok;
      },
      [](Scratch &s) {
        return std::vector<Documented>{{"File Error", "Cannot Access Spectrum File.\r\nFile Name: " + s.path("case.SSP")}};
      },
      "case.SSP"));
  rows.push_back(SpectraListRow(
      "AtlasList", {AtlasListLine({"Main Sequence Stars (V)", "ATLAS_V.ATL"}) + "\r\n" + AtlasListLine({"Giants", "G.ATL"})},
      [](Scratch &, SpectraTools &t, ScriptedPrompter &p) {
        SpClassify c(t.opts, *t.results, t.exercise, p, t.random);
        const bool ok = c.LoadAtlasList();
        if (!ok) EXPECT_TRUE(c.AtlasList.empty());
        return ok;
      },
      [](Scratch &s) {
        return std::vector<Documented>{
            {"File Error!", "Unable to open Atlas List File.\r\n\r\nFile Name: " + s.path("case.LST")}};
      }));
  rows.push_back(SpectraListRow(
      "AtlasFile",
      {AtlasFileLine({"K5 III", 60503000, kStandardFile}) + "\r\n" + AtlasFileLine({"A0 V", 30005000, kStandardFile})},
      [](Scratch &s, SpectraTools &t, ScriptedPrompter &p) {
        if (!FileExists(s.path(kStandardFile))) s.put(kStandardFile, SampleSpectrum(false));
        SpClassify c(t.opts, *t.results, t.exercise, p, t.random);
        c.Show();
        c.AtlasList = {{"Atlas", "case.ATL"}};
        const bool ok = c.OpenAtlas(0);
        if (!ok) {
          EXPECT_TRUE(c.Standards.empty());
        } else {
          for (const auto &st : c.Standards) EXPECT_LE(Utf8Length(st.Name), 12u);
          for (int b = 0; b < 3; ++b) c.BandLabels(b);
        }
        return ok;
      },
      [](Scratch &s) {
        return std::vector<Documented>{
            {"File Error!", "Unable to open Atlas File.\r\n\r\nFile Name: " + s.path("case.ATL")},
            {"File Error", "Cannot Access Spectrum File.\r\nFile Name: "}};
      },
      "case.ATL"));
  rows.push_back(SpectraListRow(
      "ClassificationList", {AtlasListLine({"HR 1457", "CLS01.SP"}) + "\r\n" + AtlasListLine({"HR 7001", "CLS02.SP"})},
      [](Scratch &, SpectraTools &t, ScriptedPrompter &p) {
        SpClassify c(t.opts, *t.results, t.exercise, p, t.random);
        const bool ok = c.LoadProgramList();
        if (!ok) EXPECT_TRUE(c.ProgramList.empty());
        return ok;
      },
      [](Scratch &s) {
        return std::vector<Documented>{
            {"File Error!", "Unable to open Classification List File.\r\n\r\nFile Name: " + s.path("case.LST")}};
      }));
  rows.push_back(SpectraListRow(
      "SpectralLineTable",
      {LineTableLine({3933.66f, "Ca II K", "CALCIUM.HLP"}) + "\r\n" + LineTableLine({4101.74f, "H delta", "BALMER.HLP"})},
      [](Scratch &s, SpectraTools &, ScriptedPrompter &p) {
        TSpLinesList list;
        list.Lines = {{5000, "Kept", "K.HLP"}};
        const bool ok = list.Load(s.path("case.LNL"), p);
        if (!ok) EXPECT_EQ(list.Lines.size(), 1u);
        else {
          EXPECT_EQ(list.Display.size(), list.Lines.size());
          for (const auto &l : list.Lines) EXPECT_LE(Utf8Length(l.Name), 35u);
          list.SelectNearest(4000);
        }
        return ok;
      },
      [](Scratch &s) {
        return std::vector<Documented>{
            {"File Error!", "Unable to open Spectral Line List File.\r\n\r\nFile Name: " + s.path("case.LNL")}};
      },
      "case.LNL"));
  rows.push_back(SpectraListRow(
      "SpectralLineHelp", {"*Ca II K*\r\nCalcium.\r\n*H delta*\r\nHydrogen.\r\n", "No topics here.\r\n"},
      [](Scratch &s, SpectraTools &, ScriptedPrompter &p) {
        const auto lines = LineHelpLines(s.path("case.HLP"), "H delta", p);
        if (lines) EXPECT_EQ(lines->front(), " * H delta *");
        return lines.has_value();
      },
      [](Scratch &) {
        return std::vector<Documented>{
            {"Topic Not Found", "Help Topic: H delta\r\n\r\nHelp on this topic is not available at this time."}};
      },
      "case.HLP"));
  return rows;
}

const std::vector<ReaderRow> kSpectraReaders = SpectraRows();

const ReaderRow kReaders[] = {
    {"OptionsFile",
     [](Scratch &) { return std::vector<std::string>{OptsFileBytes(SampleOptions())}; },
     [](Scratch &s, const std::string &bytes, ScriptedPrompter &prompter) {
       FakePlatform platform;
       OptsObj store(prompter, platform);
       store.Opts().ExpectedVersion = "1.500";
       const OptsRec before = store.Opts();
       const bool ok = store.ReadFile(s.put("OBZ_OPTS.INI", bytes));
       if (!ok) EXPECT_TRUE(store.Opts() == before) << "a refused file changed the options";
       return ok;
     },
     [](Scratch &s) {
       const std::string path = s.path("OBZ_OPTS.INI");
       return std::vector<Documented>{{"Version Error", "Options File " + path + " is obsolete.\r\n"},
                                      {"File Error", "Options File " + path + " is Invalid.\r\n"}};
     }},
    {"RadioOptionsFile",
     [](Scratch &) { return std::vector<std::string>{RadiOptsFileBytes(SampleRadioOptions())}; },
     [](Scratch &s, const std::string &bytes, ScriptedPrompter &prompter) {
       RadiOptsObj store(prompter);
       store.Opts().ExpectedVersion = "1.500";
       const RadiOptsRec before = store.Opts();
       const bool ok = store.ReadFile(s.put("OBZ_RADI.INI", bytes));
       if (!ok) EXPECT_TRUE(store.Opts() == before) << "a refused file changed the radio options";
       return ok;
     },
     [](Scratch &s) {
       const std::string path = s.path("OBZ_RADI.INI");
       return std::vector<Documented>{{"Version Error", "Options File " + path + " is obsolete.\r\n"},
                                      {"File Error", "Options File " + path + " is Invalid.\r\n"}};
     }},
    {"RegionsTable",
     [](Scratch &s) {
       s.state = std::make_shared<test::StarCatDir>();
       return std::vector<std::string>{RegionsBytes(kRegionCount + 1), RegionsBytes(700)};
     },
     [](Scratch &s, const std::string &bytes, ScriptedPrompter &prompter) {
       auto *cat = static_cast<test::StarCatDir *>(s.state.get());
       test::StarCatDir::writeFile(cat->regionsPath(), bytes);
       GSCRgnsTblObj table(cat->programDir(), prompter);
       const bool ok = table.Load();
       // Fields of a few dozen regions, one of them across 0 h.
       const FieldSpec specs[] = {{1.0, 1.5, 2.0, 4.0, 15, 0, 0, 0}, {23.9, 0.1, -1, 1, 15, 0, 0, 0},
                                  {10, 10.5, 20, 25, 15, 0, 0, 0}};
       for (const FieldSpec &spec : specs) {
         RegionList regions;
         table.SelectRegions(spec, regions);
         EXPECT_LE(regions.size(), static_cast<size_t>(kMaxFieldRegions));
         for (uint16_t r : regions) EXPECT_TRUE(r >= 1 && r <= kRegionCount) << r;
       }
       for (double dec : {-89.0, 0.0, 3.0, 89.9}) {
         const int r = table.RegionAt(dec, 1.25);
         EXPECT_TRUE(r >= 0 && static_cast<size_t>(r) < table.records().size() + 1) << r;
       }
       return ok;
     },
     [](Scratch &) { return std::vector<Documented>{{"Region Table Full!", "Field Contains Too Many Regions!"}}; },
     false, 600},
    ZoneRow("InstrumentZoneFile", false),
    ZoneRow("FinderZoneFile", true),
    {"HotListFile",
     [](Scratch &) { return std::vector<std::string>{EncodeHotListFile(SampleHotList()), std::string()}; },
     [](Scratch &s, const std::string &bytes, ScriptedPrompter &prompter) {
       OptsRec opts;
       const int exercise = ExerciseAllInstruments;
       HotListObj hl(opts, exercise, prompter);
       const HotListRec kept{"Kept", 1, 2, "kept"};
       hl.AddHotListEntry(kept);
       const bool ok = hl.ReadHotListFile(s.put("case.HTL", bytes));
       const std::vector<HotListRec> entries = hl.Entries();
       if (!ok) {
         EXPECT_EQ(entries, std::vector<HotListRec>{kept}) << "a refused file changed the list";
       } else {
         EXPECT_EQ(entries.size(), bytes.size() / kHotListRecSize);
         for (const HotListRec &r : entries) {
           EXPECT_LE(Utf8Length(r.Name), kHotListNameLen);
           EXPECT_LE(Utf8Length(r.Comment), kHotListCommentLen);
           EXPECT_TRUE(std::isfinite(static_cast<double>(r.RA)) && r.RA >= 0 && r.RA <= 24);
           EXPECT_TRUE(std::isfinite(static_cast<double>(r.Dec)) && r.Dec >= -90 && r.Dec <= 90);
         }
       }
       return ok;
     },
     [](Scratch &s) {
       return std::vector<Documented>{
           {HotListObj::OpenErrorCaption, "Unable to Open Hotlist File!\r\n\r\nFile Name: " + s.path("case.HTL") + "\r\n"}};
     }},
    ResultsRow("ResultsDat", ExerciseClusterPhotometry, ".DAT"),
    ResultsRow("ResultsTxt", ExerciseClusterPhotometry, ".TXT"),
    ResultsRow("ResultsCsv", ExerciseClusterPhotometry, ".CSV"),
    ResultsRow("HubbleResultsTxt", ExerciseRedshiftDistance, ".TXT"),
    ResultsRow("HubbleResultsCsv", ExerciseRedshiftDistance, ".CSV"),
    {"Bitmap",
     [](Scratch &) {
       const QImage image = Gradient(13, 7);
       return std::vector<std::string>{EncodeBmp24(image),
                                       ImageBytes(image.convertToFormat(QImage::Format_Indexed8), "BMP"),
                                       ImageBytes(image.convertToFormat(QImage::Format_Mono), "BMP"),
                                       ImageBytes(image.mirrored().convertToFormat(QImage::Format_RGB32), "BMP")};
     },
     [](Scratch &s, const std::string &bytes, ScriptedPrompter &) {
       const QImage image = LoadBitmapFile(s.put("case.BMP", bytes));
       if (!image.isNull()) {
         // Every pixel came from the file: no more pixels than bytes of pixel data.
         EXPECT_LE(static_cast<double>(image.width()) * image.height(), 8.0 * static_cast<double>(bytes.size()));
       }
       return !image.isNull();
     },
     [](Scratch &) { return std::vector<Documented>{}; }, false},
    {"Cursor",
     [](Scratch &) {
       return std::vector<std::string>{EncodeCursor(Gradient(32, 32), QPoint(15, 15)), MonoCursor(), PngCursor()};
     },
     [](Scratch &s, const std::string &bytes, ScriptedPrompter &) {
       std::string read;
       EXPECT_EQ(ReadFileBytes(s.put("case.CUR", bytes), read), 0);
       // Qt's PNG reader complains about every damaged PNG; the result is what counts here.
       const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
       const std::optional<CursorImage> cursor = DecodeCursor(read);
       qInstallMessageHandler(previous);
       if (cursor) {
         EXPECT_FALSE(cursor->image.isNull());
         EXPECT_LE(cursor->image.width(), 256);
         EXPECT_LE(cursor->image.height(), 256);
       }
       return cursor.has_value();
     },
     [](Scratch &) { return std::vector<Documented>{}; }, false},
};

class FileReaders : public ::testing::TestWithParam<ReaderRow> {};

std::string Hex(const std::string &bytes, size_t max = 48) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < max; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  return out + (bytes.size() > max ? "..." : "");
}

TEST_P(FileReaders, DamagedFilesNeitherCrashNorHalfChangeAndAreReported) {
  const ReaderRow &row = GetParam();
  Scratch scratch;
  const std::vector<std::string> valid = row.valid(scratch);
  ASSERT_FALSE(valid.empty());
  const std::vector<Documented> documented = row.documented(scratch);
  uint64_t seed = 0xCBF29CE484222325ull; // FNV-1a of the row's name: each reader its own fixed cases
  for (const char *p = row.name; *p; ++p) seed = (seed ^ static_cast<unsigned char>(*p)) * 0x100000001B3ull;
  MutatedInputs gen(valid, seed);
  const int cases = FuzzCaseCount(row.cases);
  int taken = 0, refused = 0;
  for (int i = 0; i < cases; ++i) {
    const MutatedInputs::Case c = gen.next();
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.what + " [" + Hex(c.bytes) + "]");
    ScriptedPrompter prompter;
    bool ok = false;
    try {
      ok = row.read(scratch, c.bytes, prompter);
    } catch (const std::exception &e) {
      ADD_FAILURE() << "exception escaped the reader: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "unknown exception escaped the reader";
    }
    if (static_cast<size_t>(i) < valid.size()) {
      EXPECT_TRUE(ok) << "the well-formed file was refused";
      // ...and nothing but a question that belongs to reading is shown for it.
      for (const auto &m : prompter.shown())
        EXPECT_TRUE(m.caption == "Retain Current Data?") << m.caption << ": " << m.text;
    }
    ok ? ++taken : ++refused;
    bool reported = false;
    for (const auto &m : prompter.shown()) {
      const bool known = std::any_of(documented.begin(), documented.end(), [&](const Documented &d) {
        return m.caption == d.caption && m.text.rfind(d.textStart, 0) == 0;
      });
      EXPECT_TRUE(known) << "undocumented message \"" << m.caption << "\": " << m.text;
      if (m.caption != "Retain Current Data?") reported = true;
    }
    if (!ok && row.refusalIsReported) EXPECT_TRUE(reported) << "a refused file without a message";
    if (HasFailure()) break; // the first failing case says enough
  }
  // The cases reach both sides of the reader's decision where it has one.
  EXPECT_GT(taken, 0);
  if (row.refusalIsReported) EXPECT_GT(refused, 0);
  RecordProperty("taken", taken);
  RecordProperty("refused", refused);
}

INSTANTIATE_TEST_SUITE_P(RandomisedBytes, FileReaders, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<ReaderRow> &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(RandomisedSpectraBytes, FileReaders, ::testing::ValuesIn(kSpectraReaders),
                         [](const ::testing::TestParamInfo<ReaderRow> &info) { return std::string(info.param.name); });

} // namespace
} // namespace stelo::fuzz
