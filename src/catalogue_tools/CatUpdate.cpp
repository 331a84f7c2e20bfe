// The telescope panel's "Database Update" runs.
#include "catalogue_tools/CatUpdate.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "catalogue_tools/FlMrgDlg.h"
#include "catalogue_tools/ZonePack.h"
#include "foundations/PathUt.h"
#include "foundations/Random.h"
#include "foundations/StringUt.h"
#include "help/Progress.h"
#include "ui/Prompter.h"

namespace stelo {

namespace {

int FirstRegion(int zone) { return zone > 1 ? kZoneTable[zone - 2].lastRegion + 1 : 1; }

void ReportRegionFile(Prompter &prompter, const std::string &path, int code) {
  prompter.ask("GSC File Error!", "Unable to Open GSC File!\r\n\r\nFile Name: " + path + "\r\n" + IOErrorText(code),
               Icon::Stop, Buttons::Ok);
}

} // namespace

bool GenerateSpectraColors(const std::string &catalogueDir, int restartRegion, ProgressGauge &gauge,
                           Prompter &prompter, UniformRandom &rng) {
  gauge.Begin("Generating Spectra/Colors for GSC Stars", "", kRegionCount,
              "Terminate the Star Data Generation?\r\n\r\n(You can restart later at the current point.)");
  bool restarted = false;
  for (int zone = 1; zone <= kZoneCount; ++zone) {
    for (int region = FirstRegion(zone); region <= kZoneTable[zone - 1].lastRegion; ++region) {
      if (restartRegion > 0 && region < restartRegion) {
        if (!restarted) gauge.Restart(restartRegion);
        restarted = true;
        continue;
      }
      const std::string path = catalogueDir + RegionFileName(region);
      std::string bytes;
      if (int code = ReadFileBytes(path, bytes)) {
        ReportRegionFile(prompter, path, code);
        return false;
      }
      std::vector<uint8_t> records(bytes.begin(), bytes.end());
      if (GenerateStarsInRecords(records, rng) > 0) {
        if (int code = WriteFileAtomically(path, std::string(records.begin(), records.end()))) {
          ReportRegionFile(prompter, path, code);
          return false;
        }
      }
      if (region % 10 == 0) {
        gauge.Update(path, std::to_string(region), region);
        if (!gauge.Running()) return false;
      }
    }
  }
  gauge.Finish();
  return true;
}

bool CreateNewCGSC(const std::string &pgmDir, ProgressGauge &gauge, Prompter &prompter) {
  const std::string root = pgmDir + kNewCatalogueDir;
  gauge.Begin("Processing KEPO CGSC Files", root, kRegionCount, "Cancel CGSC Processing?");
  std::vector<std::pair<std::string, std::string>> built; // temporary, final
  auto discard = [&built] {
    for (const auto &[temp, final] : built) std::filesystem::remove(NativePath(temp));
  };
  for (int zone = 1; zone <= kZoneCount; ++zone) {
    std::vector<std::string> regionFiles;
    for (int region = FirstRegion(zone); region <= kZoneTable[zone - 1].lastRegion; ++region)
      regionFiles.push_back(root + RegionFileName(region));
    const int last = kZoneTable[zone - 1].lastRegion;
    gauge.Update(ZoneDirectory(zone), std::to_string(last), last);
    if (!gauge.Running()) {
      discard();
      return false;
    }
    const std::string final = root + BuiltZoneFileName(zone);
    const std::string temp = final + ".NEW";
    int code = 0;
    if (!BuildZoneFile(regionFiles, temp, &code)) {
      // Which file failed: the first region file that does not read, else the zone file.
      std::string failed = final;
      for (const std::string &f : regionFiles) {
        std::string bytes;
        if (ReadFileBytes(f, bytes) != 0 || bytes.size() % kStarZoneRecSize != 0) {
          failed = f;
          break;
        }
      }
      prompter.ask("GSC File Error!", "Unable to Process GSC File!\r\n\r\nFile Name: " + failed + "\r\n" +
                                          IOErrorText(code),
                   Icon::Stop, Buttons::Ok);
      discard();
      return false;
    }
    built.emplace_back(temp, final);
  }
  for (const auto &[temp, final] : built) {
    std::error_code ec;
    std::filesystem::rename(NativePath(temp), NativePath(final), ec);
    if (ec) {
      prompter.ask("GSC File Error!", "Unable to Process GSC File!\r\n\r\nFile Name: " + final + "\r\n" +
                                          IOErrorText(IOResultFromErrno(ec.value())),
                   Icon::Stop, Buttons::Ok);
      discard();
      return false;
    }
  }
  gauge.Finish();
  return true;
}

int UnpackZoneToRegions(const std::string &zoneFile, int zone, const std::vector<RegionRec> &regions,
                        const std::string &catalogueDir) {
  std::string bytes;
  if (int code = ReadFileBytes(zoneFile, bytes)) return code;
  std::map<int, std::string> byRegion;
  for (int region = FirstRegion(zone); region <= kZoneTable[zone - 1].lastRegion; ++region) byRegion[region];
  for (size_t pos = 0; pos + kStarZoneRecSize <= bytes.size(); pos += kStarZoneRecSize) {
    const StarZoneRec rec = ReadStarZoneRec(reinterpret_cast<const uint8_t *>(bytes.data()) + pos);
    byRegion[RegionOfRecord(regions, zone, rec)].append(bytes, pos, kStarZoneRecSize);
  }
  std::filesystem::create_directories(NativePath(catalogueDir + ZoneDirectory(zone)));
  for (const auto &[region, recs] : byRegion)
    if (int code = WriteFileAtomically(catalogueDir + RegionFileName(region), recs)) return code;
  return 0;
}

} // namespace stelo

namespace stelo {

bool AcceptRestartEntry(bool restartChecked, const std::string &text, int &restartRegion, Prompter &prompter) {
  restartRegion = 0;
  if (!restartChecked) return true;
  if (!IsInteger(text)) {
    prompter.ask("Input Error!", "Restart Record # is Invalid!", Icon::Stop, Buttons::Ok);
    return false;
  }
  restartRegion = StrToInt(text);
  return true;
}

} // namespace stelo
