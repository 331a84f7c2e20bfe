// The galaxy and quasar catalogue builders of the edit-mode tools: PGC and CfA redshift catalogue conversions, their merge, and the Véron-Cetty & Véron quasar conversion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundations/Extended.h"
#include "sky/GlxyCat.h"

namespace stelo {

class Prompter;
class BuilderProgress;

// What every builder run shares: the prompter, the output directory, the report lines and the progress window.
class CatalogueBuilderBase {
public:
  CatalogueBuilderBase(Prompter &prompter, std::string dataDir) : prompter_(prompter), dataDir_(std::move(dataDir)) {}

  // The report of the last run (shown in the information list window) and its window caption.
  std::vector<std::string> Report;
  std::string ReportTitle;

  // The progress window: its caption for the run, the lines read so far, and whether its Cancel button was
  // pressed since the last poll (then the run asks whether to stop).
  std::string ProgressCaption;
  long ProgressCount = 0;
  std::function<bool()> cancelPressed;
  // The progress window with percentage, elapsed and estimated time and its own cancel (none: not shown).
  BuilderProgress *progress = nullptr;

protected:
  // Shows the progress window for a run over `expected` records of the input file.
  void BeginProgress(const std::string &fileName, int64_t expected, const std::string &cancelQuestion);
  void EndProgress();
  // Hides the progress window however the run ends.
  struct ProgressEnd {
    CatalogueBuilderBase &builder;
    ~ProgressEnd() { builder.EndProgress(); }
  };
  // False when the user stops the run (the progress window's confirmed cancel, or Cancel pressed and the
  // question answered Yes). A stopped run writes nothing: the previous output stays as it was.
  bool KeepGoing(const std::string &question);
  // Asks before replacing an existing output; false when it is to be kept.
  bool MayReplace(const std::string &path);
  // A line that cannot be read: shown with OK and Cancel; false when cancelled (the run stops, writing nothing).
  bool ReportBadLine(const std::string &line);

  Prompter &prompter_;
  std::string dataDir_;
};

// Builds galaxy catalogues (records sorted by right ascension, with the hour index) from public catalogues.
class GlxyFileObj : public CatalogueBuilderBase {
public:
  using CatalogueBuilderBase::CatalogueBuilderBase;

  // The PGC text file (fixed columns) into "KEPO_PGC.DAT" and ".NDX" in the data directory.
  bool MakeFromPGC(const std::string &inputName, Extended magLimit);
  // The CfA redshift catalogue (ZCAT.DAT) into "KEPO_CFA.DAT" and ".NDX".
  bool MakeFromCfA(const std::string &inputName, Extended magLimit);
  // "KEPO_CFA.DAT" and "KEPO_PGC.DAT" merged into "KEPO_GLX.DAT" and ".NDX".
  bool MergePGCWithCfA();

  // Line parsers (true when the line gives a galaxy's position).
  static bool ParsePGCLine(const std::string &line, GalaxyCatRec &rec);
  static bool ParseCfALine(const std::string &line, GalaxyCatRec &rec);

private:
  bool WriteCatalogue(std::vector<GalaxyCatRec> &recs, const std::string &path);
  void DescribeCatalogue(const std::string &input, const std::string &output, long processed,
                         const std::vector<GalaxyCatRec> &recs);
};

// Builds the quasar catalogue.
class QSOFileObj : public CatalogueBuilderBase {
public:
  using CatalogueBuilderBase::CatalogueBuilderBase;

  // Table1.dat of Véron-Cetty & Véron (143-character lines) into the data directory + qsoCatName.
  bool MakeFromVeron(const std::string &inputName, Extended magLimit, const std::string &qsoCatName);
  // One line; true when it gives a quasar with position and redshift (V 30 when blank or unreadable).
  static bool ParseVeronLine(const std::string &line, QSOCatRec &rec);
};

} // namespace stelo
