// The naked-eye star file "NkdEye.dat" from the Bright Star Catalogue (see data/sources/bsc5/PROVENANCE.md).
#include <fstream>
#include <stdexcept>

#include "DataBuild.h"
#include "catalogue_tools/NkdEyeFl.h"
#include "foundations/PathUt.h"

namespace stelo::databuild {

int WriteNakedEyeFile(const BuildConfig &cfg) {
  GzLines in(cfg.sources / "bsc5" / "bsc5.dat.gz");
  std::vector<NakedEyeStarRec> stars;
  std::string line;
  NakedEyeStarRec rec;
  while (in.next(line))
    if (ParseBSCLine(line, rec) && rec.v <= kNakedEyeFileLimit) stars.push_back(rec);
  std::string bytes;
  bytes.reserve(stars.size() * kNakedEyeRecSize);
  for (const NakedEyeStarRec &s : stars) WriteNakedEyeStarRec(bytes, s);
  const std::string path = ProgramPath(cfg.programDir.string()) + kNakedEyeFileName;
  if (WriteFileAtomically(path, bytes) != 0) throw std::runtime_error("cannot write " + path);
  // The manifest lists the file with the catalogue files.
  std::ofstream manifest(cfg.programDir / "CGSC" / "MANIFEST.TXT", std::ios::binary | std::ios::app);
  manifest << "\r\n" << kNakedEyeFileName << "\t" << stars.size() << "\t" << bytes.size() << "\r\n";
  return static_cast<int>(stars.size());
}

} // namespace stelo::databuild
