// The star catalogue builder: reading the compressed source catalogues (Hipparcos/Gaia and the Tycho-2 subset).
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "DataBuild.h"
#include "SkyIndex.h"
#include "catalogue_tools/FlMrgDlg.h"

namespace stelo::databuild {

GzLines::GzLines(const std::filesystem::path &path) : buf_(1 << 20) {
  file_ = gzopen(path.string().c_str(), "rb");
  if (!file_) throw std::runtime_error("cannot open " + path.string());
  gzbuffer(static_cast<gzFile>(file_), 1 << 18);
}

GzLines::~GzLines() {
  if (file_) gzclose(static_cast<gzFile>(file_));
}

bool GzLines::next(std::string &line) {
  line.clear();
  for (;;) {
    if (pos_ == end_) {
      if (eof_) return !line.empty();
      int got = gzread(static_cast<gzFile>(file_), buf_.data(), static_cast<unsigned>(buf_.size()));
      if (got < 0) throw std::runtime_error("read error in a compressed source");
      if (got == 0) {
        eof_ = true;
        return !line.empty();
      }
      pos_ = 0;
      end_ = static_cast<size_t>(got);
    }
    const char *start = buf_.data() + pos_;
    const void *nl = std::memchr(start, '\n', end_ - pos_);
    if (nl) {
      size_t n = static_cast<const char *>(nl) - start;
      line.append(start, n);
      pos_ += n + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line.append(start, end_ - pos_);
    pos_ = end_;
  }
}

void SplitCsv(const std::string &line, std::vector<std::string> &fields) {
  fields.clear();
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  fields.push_back(cur);
}

int ColumnOf(const std::vector<std::string> &header, const std::string &name) {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return static_cast<int>(i);
  return -1;
}

bool ParseNumber(const std::string &field, double &value) {
  if (field.empty()) return false;
  char *end = nullptr;
  value = std::strtod(field.c_str(), &end);
  return end != field.c_str() && std::isfinite(value);
}

namespace {

int Column(const std::vector<std::string> &header, const std::string &name, const std::filesystem::path &file) {
  int c = ColumnOf(header, name);
  if (c < 0) throw std::runtime_error("column " + name + " missing in " + file.string());
  return c;
}

const std::string &Field(const std::vector<std::string> &f, int c) {
  static const std::string empty;
  return c < static_cast<int>(f.size()) ? f[c] : empty;
}

int16_t ColourX1000(double c) { return static_cast<int16_t>(std::lround(std::clamp(c, -9.999, 9.999) * 1000.0)); }

} // namespace

std::vector<BuildStar> ReadHipparcos(const BuildConfig &cfg) {
  const auto file = cfg.sources / "stars_hipparcos_gaia" / "stars_hip_gaia.csv.gz";
  GzLines in(file);
  std::string line;
  std::vector<std::string> f, header;
  in.next(line);
  SplitCsv(line, header);
  const int cHip = Column(header, "hip", file), cRa = Column(header, "ra_deg", file),
            cDec = Column(header, "dec_deg", file), cV = Column(header, "vmag", file),
            cBV = Column(header, "bv", file), cSp = Column(header, "sptype", file),
            cDist = Column(header, "dist_pc", file), cG = Column(header, "gmag", file),
            cBp = Column(header, "bpmag", file), cRp = Column(header, "rpmag", file);
  std::vector<BuildStar> out;
  out.reserve(120000);
  while (in.next(line)) {
    SplitCsv(line, f);
    double ra, dec, v, bv, d, g, bp, rp, hip = 0;
    if (!ParseNumber(Field(f, cRa), ra) || !ParseNumber(Field(f, cDec), dec)) continue;
    ParseNumber(Field(f, cHip), hip);
    bool haveBV = ParseNumber(Field(f, cBV), bv);
    if (!ParseNumber(Field(f, cV), v)) {
      // No V: from Gaia G and BP - RP when there are, else the star cannot be placed.
      if (ParseNumber(Field(f, cG), g) && ParseNumber(Field(f, cBp), bp) && ParseNumber(Field(f, cRp), rp))
        v = g - GaiaGMinusVFromBpRp(bp - rp);
      else
        continue;
    }
    BuildStar s;
    s.origin = StarOrigin::Hipparcos;
    s.ra = std::fmod(ra / 15.0 + 24.0, 24.0);
    s.dec = dec;
    s.v = static_cast<float>(v);
    GeneratedStarFields gen;
    gen.spectralCode = ParseSpectralType(Field(f, cSp));
    if (haveBV) gen.bMinusV = ColourX1000(bv);
    // Types and colours that the catalogue lacks come from the generation rule, seeded by the star.
    UniformRandom rng(0x48495000u + static_cast<uint64_t>(hip));
    GenerateStar(gen, rng);
    s.code = gen.spectralCode;
    s.bv = gen.bMinusV;
    s.ub = gen.uMinusB;
    s.flags = gen.flags;
    if (ParseNumber(Field(f, cDist), d) && d > 0) s.distance = static_cast<int16_t>(std::min<long>(std::lround(d), 32767));
    out.push_back(s);
  }
  return out;
}

std::vector<BuildStar> ReadTycho(const BuildConfig &cfg, const std::vector<BuildStar> &hip, size_t &dropped) {
  const auto file = cfg.sources / "stars_tycho2_subset" / "tycho2_astrometrynet_4107.csv.gz";
  SkyIndex hipIndex(kMatchCellDeg);
  for (uint32_t i = 0; i < hip.size(); ++i) hipIndex.add(hip[i].ra * 15.0, hip[i].dec, i);

  GzLines in(file);
  std::string line;
  std::vector<std::string> f, header;
  in.next(line);
  SplitCsv(line, header);
  // The rows are read by position: RA, Dec and VT must be the three leading columns.
  if (Column(header, "ra_deg", file) != 0 || Column(header, "dec_deg", file) != 1 || Column(header, "vt_mag", file) != 2)
    throw std::runtime_error("unexpected column order in " + file.string());
  std::vector<BuildStar> out;
  out.reserve(1900000);
  dropped = 0;
  // One generator for the whole file, read in its fixed order: the same stars get the same types.
  UniformRandom rng(0x54594332u);
  while (in.next(line)) {
    const char *p = line.c_str();
    char *end;
    double ra = std::strtod(p, &end);
    if (*end != ',') continue;
    double dec = std::strtod(end + 1, &end);
    if (*end != ',') continue;
    double vt = std::strtod(end + 1, &end);
    // No measured colour: type and colours from the population model at the star's galactic latitude.
    BuildStar drawn;
    double l, b;
    EquatorialToGalactic(ra, dec, l, b);
    DrawPopulationStar(vt, b, rng, drawn);
    double bv = drawn.bv / 1000.0;
    double v = VFromVT(vt, bv);
    // The same star as a Hipparcos entry: within kMatchRadiusArcsec and a magnitude.
    bool same = false;
    hipIndex.forNear(ra, dec, kMatchRadiusArcsec / 3600.0, [&](uint32_t i) {
      if (std::fabs(hip[i].v - v) < 1.0) same = true;
    });
    if (same) {
      ++dropped;
      continue;
    }
    BuildStar s;
    s.origin = StarOrigin::Tycho;
    s.ra = std::fmod(ra / 15.0 + 24.0, 24.0);
    s.dec = dec;
    s.v = static_cast<float>(v);
    s.code = drawn.code;
    s.bv = drawn.bv;
    s.ub = drawn.ub;
    s.flags = drawn.flags;
    out.push_back(s);
  }
  return out;
}

} // namespace stelo::databuild
