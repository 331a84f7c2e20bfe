// The telescope panel's "Database Update" runs: generated types and colours in the region files, and the zone builder.
#pragma once

#include <string>
#include <vector>

#include "sky/Star_Cat.h"

namespace stelo {

class Prompter;
class ProgressGauge;
class UniformRandom;

inline constexpr const char *kNewCatalogueDir = "New CGSC\\";

// "Generate &Spectra, Colors": every region file under catalogueDir (zones in table order, regions in
// ascending order) gets generated types and colours for the stars that lack them. restartRegion > 0
// skips the regions below it. The progress window is updated after every tenth region; a confirmed
// cancel ends the run after that region. A region file that cannot be read ends the run with
// "Unable to Open GSC File!" (the regions done keep their changes). Each changed region file is
// rewritten whole (temporary file, then rename). True when every region was processed.
bool GenerateSpectraColors(const std::string &catalogueDir, int restartRegion, ProgressGauge &gauge,
                           Prompter &prompter, UniformRandom &rng);

// "Create New CGSC": packs the region files under pgmDir + "New CGSC\" into the 24 zone files
// (New CGSC\GSC\<zone>\<zone>.DAT). All zone files are first written beside their final names and put in
// place only when every zone is done, so that a cancel or a failure leaves the earlier zone files as they
// were. True when the new zone files are in place.
bool CreateNewCGSC(const std::string &pgmDir, ProgressGauge &gauge, Prompter &prompter);

// Splits zone k's file into the zone's region files under catalogueDir (the origin of region files for
// maintenance: every region of the zone gets a file, empty when it holds no star). 0 or an I/O result.
int UnpackZoneToRegions(const std::string &zoneFile, int zone, const std::vector<RegionRec> &regions,
                        const std::string &catalogueDir);

} // namespace stelo

namespace stelo {

// OK of "Merge Data into Catalog" in its generation mode: with "Restart at Record Number:" checked the
// field must hold an integer (the region to resume at), else "Restart Record # is Invalid!" and the
// dialog stays open. restartRegion is 0 without a restart. False when the dialog must stay open.
bool AcceptRestartEntry(bool restartChecked, const std::string &text, int &restartRegion, Prompter &prompter);

} // namespace stelo
