// The galaxies drawn from their own pictures: the extended-object list, its entries inside a field, the picture files (grey bitmaps) and the loaded, brightness-scaled picture of one galaxy.
#include "sky/ExtObjs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "ui/Bitmaps.h"
#include "ui/Prompter.h"

namespace stelo {

namespace {

const std::string kCrLf = "\r\n";

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    out.push_back(Trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

bool NumberOf(const std::string &text, double &value) {
  if (!IsFloat(text)) return false;
  value = static_cast<double>(StrToFloat(text));
  return std::isfinite(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The list

bool ParseExtendedObjectLine(std::string_view line, ExtendedObjectRec &rec) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::vector<std::string> f = SplitFields(line);
  if (f.size() < 6) return false; // nothing after the declination
  if (f.size() < 10) return false; // a missing integer is not a number
  ExtendedObjectRec r;
  r.name = f[0].empty() ? "NGC " + f[1] : f[0] + " (NGC " + f[1] + ")";
  r.name = Utf8Left(r.name, 18);
  double v = 0;
  if (!f[2].empty()) {
    if (!NumberOf(f[2], v)) return false;
    r.vMag = static_cast<float>(v);
  }
  if (!NumberOf(f[3], r.ra) || !NumberOf(f[4], r.dec)) return false;
  r.fileName = Utf8Left(f[5], 70);
  for (int k = 0; k < 4; ++k) {
    if (!IsInteger(f[6 + k])) return false;
    const int n = StrToInt(f[6 + k]);
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max()) return false;
    r.ints[k] = static_cast<int16_t>(n);
  }
  rec = std::move(r);
  return true;
}

std::string ExtendedObjectLine(const std::string &commonName, const std::string &ngcNumber, const ExtendedObjectRec &rec) {
  char buf[160];
  std::snprintf(buf, sizeof buf, ",%s,%.2f,%.6f,%.5f,", ngcNumber.c_str(), static_cast<double>(rec.vMag), rec.ra,
                rec.dec);
  std::string line = commonName + buf + rec.fileName;
  for (int16_t n : rec.ints) line += "," + std::to_string(n);
  return line;
}

bool ExtendedObjects::Load(const std::string &path) {
  entries.clear();
  inField.clear();
  loaded_ = true; // a list that cannot be read is not asked for again
  std::string bytes;
  if (const int io = ReadFileBytes(NativePath(path), bytes); io != 0) {
    prompter_.ask("File Error!",
                  "Unable to Open Messier Galaxies List!" + kCrLf + kCrLf + "File Name: " + path + kCrLf + IOErrorText(io),
                  Icon::Stop, Buttons::Ok);
    return false;
  }
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    ExtendedObjectRec rec;
    if (ParseExtendedObjectLine(std::string_view(bytes).substr(start, end - start), rec)) entries.push_back(std::move(rec));
    start = end + 1;
  }
  return true;
}

void ExtendedObjects::SelectInField(const FieldSpec &spec) {
  inField.clear();
  FieldSpec any = spec;
  any.limitMag = std::numeric_limits<float>::max();
  for (const ExtendedObjectRec &e : entries)
    if (StarInField(any, e.ra, e.dec, 0)) inField.push_back(&e);
}

const ExtendedObjectRec *ExtendedObjects::Match(const std::string &galaxyName) const {
  for (const ExtendedObjectRec *e : inField)
    if (e->name.find(galaxyName) != std::string::npos) return e;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Picture files

std::string GreyBitmapBytes(const GreyPicture &pic) { return EncodeBmpGrey8(pic.width, pic.height, pic.grey.data()); }

bool ReadGreyBitmap(std::string_view bytes, GreyPicture &pic) {
  pic = GreyPicture{};
  const QImage image = DecodeBmp(bytes);
  if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) return false;
  pic.width = image.width();
  pic.height = image.height();
  pic.grey.resize(static_cast<size_t>(pic.width) * pic.height);
  for (int row = 0; row < pic.height; ++row) {
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
    for (int col = 0; col < pic.width; ++col) pic.grey[static_cast<size_t>(row) * pic.width + col] = static_cast<uint8_t>(qRed(line[col]));
  }
  return true;
}

double PictureLight(uint8_t grey, double range) {
  return range > 0 ? std::expm1(grey / 255.0 * range) : grey / 255.0;
}

uint8_t PictureGrey(double light, double range) {
  if (!(light > 0)) return 0;
  const double g = range > 0 ? 255.0 * std::log1p(light) / range : 255.0 * light;
  return static_cast<uint8_t>(std::clamp(std::lround(g), 0L, 255L));
}

double PictureBrightnessFactor(int scopeIndex) {
  switch (scopeIndex) {
  case 0: return 0.7 * 0.8;
  case 2: return 1.2 * 0.8;
  default: return 0.85 * 0.8;
  }
}

// ---------------------------------------------------------------------------------------------
// One galaxy's picture

bool ExtObjBmp::Load(const ExtendedObjectRec &rec, const std::string &pictureDir, int scopeIndex) {
  entry = rec;
  original = GreyPicture{};
  image = QImage();
  std::string bytes;
  if (ReadFileBytes(NativePath(pictureDir + rec.fileName), bytes) != 0 || !ReadGreyBitmap(bytes, original)) return false;
  const double factor = PictureBrightnessFactor(scopeIndex);
  image = QImage(original.width, original.height, QImage::Format_RGB32);
  for (int row = 0; row < original.height; ++row) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
    for (int col = 0; col < original.width; ++col) {
      const int g = static_cast<int>(std::min(255L, std::lround(original.at(col, row) * factor)));
      line[col] = qRgb(g, g, g);
    }
  }
  return true;
}

double ExtObjBmp::ScaleArcsec() const {
  return (entry.ints[0] > 0 ? entry.ints[0] : kDefaultPictureScaleMas) / 1000.0;
}

void ExtObjBmp::Draw(QImage &canvas, double dx, double dy, double viewArcsecPerPixel) const {
  if (image.isNull() || canvas.isNull()) return;
  const double s = viewArcsecPerPixel > 0 ? ScaleArcsec() / viewArcsecPerPixel : 1.0;
  const long cx = std::lround(entry.screenX + dx), cy = std::lround(entry.screenY + dy);
  const int cc = entry.ints[2], cr = entry.ints[3];
  const int w = image.width(), h = image.height();
  // The canvas pixels the picture covers; each takes the picture pixel its centre falls on.
  const long x0 = std::max(0L, static_cast<long>(std::floor(cx - (cc + 0.5) * s + 0.5)));
  const long x1 = std::min<long>(canvas.width() - 1, static_cast<long>(std::ceil(cx + (w - cc - 0.5) * s - 0.5)));
  const long y0 = std::max(0L, static_cast<long>(std::floor(cy - (cr + 0.5) * s + 0.5)));
  const long y1 = std::min<long>(canvas.height() - 1, static_cast<long>(std::ceil(cy + (h - cr - 0.5) * s - 0.5)));
  for (long y = y0; y <= y1; ++y) {
    const long row = cr + std::lround((y - cy) / s);
    if (row < 0 || row >= h) continue;
    auto *dst = reinterpret_cast<QRgb *>(canvas.scanLine(static_cast<int>(y)));
    const auto *src = reinterpret_cast<const QRgb *>(image.constScanLine(static_cast<int>(row)));
    for (long x = x0; x <= x1; ++x) {
      const long col = cc + std::lround((x - cx) / s);
      if (col < 0 || col >= w) continue;
      if (qRed(src[col]) > qRed(dst[x])) dst[x] = src[col];
    }
  }
}

} // namespace stelo
