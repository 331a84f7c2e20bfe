// The naked-eye sky seen through the open dome slit.
#include "sky/Nkd_Eye.h"

#include <algorithm>
#include <cmath>

#include "foundations/BinaryIO.h"
#include "foundations/DateTime.h"
#include "foundations/MathStd.h"
#include "foundations/Coords.h"
#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "telescope/SkyView.h"
#include "ui/Prompter.h"

namespace stelo {

// ---------------------------------------------------------------------------------------------
// The file

void WriteNakedEyeStarRec(std::string &out, const NakedEyeStarRec &rec) {
  ByteWriter w(out);
  w.f64(rec.ra).f64(rec.dec).f32(rec.v);
}

NakedEyeStarRec ReadNakedEyeStarRec(const uint8_t *bytes) {
  ByteReader r(std::span<const uint8_t>(bytes, kNakedEyeRecSize));
  NakedEyeStarRec rec;
  rec.ra = r.f64();
  rec.dec = r.f64();
  rec.v = r.f32();
  return rec;
}

bool DecodeNakedEyeFile(std::string_view bytes, std::vector<NakedEyeStarRec> &records) {
  records.clear();
  if (bytes.size() % kNakedEyeRecSize != 0) return false;
  const size_t n = bytes.size() / kNakedEyeRecSize;
  records.reserve(n);
  const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
  for (size_t i = 0; i < n; ++i) records.push_back(ReadNakedEyeStarRec(p + i * kNakedEyeRecSize));
  return true;
}

// ---------------------------------------------------------------------------------------------
// The view

void NakedEyeProjection::Project(Extended alt, Extended az, Extended &x, Extended &y) const {
  Extended w = az0 - az;
  if (w < -180) w += 360;
  else if (w > 180) w -= 360;
  x = xCentre() - std::cos(alt * DegToRad) * kXScale * w;
  y = (alt0 - alt) * yScale() + yCentre();
}

PrecessionToDate::PrecessionToDate(Extended jd) {
  // A rotation is known by the images of the three axes: (0h, 0), (6h, 0) and the pole.
  const Extended axes[3][2] = {{0, 0}, {HalfPi, 0}, {0, HalfPi}};
  for (int k = 0; k < 3; ++k) {
    SkyCoordObj p;
    p.InitEquatorial(0, 1, JD_J2000);
    p.angle1 = axes[k][0];
    p.angle2 = axes[k][1];
    p.PrecessEquatorial(1, jd);
    m[0][k] = std::cos(p.angle2) * std::cos(p.angle1);
    m[1][k] = std::cos(p.angle2) * std::sin(p.angle1);
    m[2][k] = std::sin(p.angle2);
  }
}

void PrecessionToDate::Apply(Extended &ra, Extended &dec) const {
  const Extended v[3] = {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
  Extended o[3];
  for (int i = 0; i < 3; ++i) o[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  ra = std::atan2(o[1], o[0]);
  dec = std::atan2(o[2], std::sqrt(o[0] * o[0] + o[1] * o[1]));
}

NakedEyeViewSpec NakedEyeViewCentre(const NakedEyeSetting &setting) {
  NakedEyeViewSpec spec;
  spec.alt = Pi / 4;
  if (setting.pointRA != 0) {
    SkyCoordObj pos;
    pos.InitEquatorial(0, 1, JD_J2000);
    pos.angle1 = setting.pointRA * 15 * DegToRad;
    pos.angle2 = setting.pointDec * DegToRad;
    PrecessionToDate(setting.jd).Apply(pos.angle1, pos.angle2);
    SiteCoords site{setting.siteLat, setting.siteLong, setting.siteAlt};
    spec.az = EquatorialToHorizontal(site, pos, setting.jd).azimuth;
  } else {
    spec.az = setting.siteLat >= 0 ? Pi : 0;
  }
  spec.halfWidth = 20 * DegToRad;
  spec.halfHeight = 30 * DegToRad;
  spec.magLimit = kNakedEyeMagLimit;
  return spec;
}

NkdEyeFldObj::NkdEyeFldObj(Prompter &prompter) : prompter_(prompter) { position_.InitEquatorial(0, 1, JD_J2000); }

void NkdEyeFldObj::Prepare(const NakedEyeSetting &setting) {
  setting_ = setting;
  stars.clear();
  jd = setting.jd;
  site = SiteCoords{setting.siteLat, setting.siteLong, setting.siteAlt};
  siteAlt = setting.siteAlt;
  position_.InitEquatorial(0, 1, JD_J2000);
  projection.H = setting.pictureHeight;
  if (precessionJD_ != jd) {
    precession = PrecessionToDate(jd);
    precessionJD_ = jd;
  }
  lst_ = SiderealAngle(true, jd) + site.longitude;
  sinLat_ = std::sin(site.latitude);
  cosLat_ = std::cos(site.latitude);
}

bool NkdEyeFldObj::InView(const NakedEyeStarRec &rec, const NakedEyeViewSpec &view, NakedEyeStar &out) {
  position_.angle1 = rec.ra * 15 * DegToRad;
  position_.angle2 = rec.dec * DegToRad;
  precession.Apply(position_.angle1, position_.angle2);
  // EquatorialToHorizontal with the sidereal time of the view, worked out once in Prepare.
  HorizontalCoords h;
  {
    const Extended ha = lst_ - position_.angle1, dec = position_.angle2;
    const Extended sinDec = std::sin(dec), cosDec = std::cos(dec), cosHa = std::cos(ha);
    h.altitude = SafeArcSin(sinDec * sinLat_ + cosDec * cosHa * cosLat_);
    h.azimuth = std::atan2(-cosDec * std::sin(ha), sinDec * cosLat_ - cosDec * cosHa * sinLat_);
  }
  Extended w = h.azimuth - view.az;
  if (w < -Pi) w += TwoPi;
  else if (w > Pi) w -= TwoPi;
  const Extended d = std::fabs(std::cos(h.altitude) * w);
  if (!(std::fabs(h.altitude - view.alt) <= view.halfHeight && d <= view.halfWidth)) return false;
  out = NakedEyeStar{};
  out.ra = rec.ra;
  out.dec = rec.dec;
  out.v = rec.v;
  out.alt = h.altitude / DegToRad;
  out.az = h.azimuth / DegToRad;
  return true;
}

bool NkdEyeFldObj::Load(const NakedEyeViewSpec &view) {
  Prepare(setting_);
  spec = view;
  const std::string path = setting_.pgmDir + kNakedEyeFileName;
  int code = ReadFileBytes(path, bytes_);
  if (code == 0 && !DecodeNakedEyeFile(bytes_, records)) code = 100; // a short last record: read error
  if (code != 0) {
    records.clear();
    prompter_.tell("Star Catalog File Error!",
                   "Unable to Open Naked Eye Data File!\r\n\r\nFile Name: " + path + "\r\n" + IOErrorText(code),
                   Icon::Stop);
    return false;
  }
  NakedEyeStar star;
  for (const NakedEyeStarRec &rec : records) {
    if (!std::isfinite(rec.ra) || !std::isfinite(rec.dec) || !std::isfinite(rec.v)) continue;
    if (rec.v > view.magLimit) continue;
    if (InView(rec, view, star)) stars.push_back(star);
  }
  return true;
}

void NkdEyeFldObj::ProjectStars(const NakedEyeViewSpec &view) {
  projection.az0 = static_cast<double>(view.az / DegToRad);
  projection.alt0 = static_cast<double>(view.alt / DegToRad);
  projection.H = setting_.pictureHeight;
  for (NakedEyeStar &s : stars) {
    projection.Project(s.alt, s.az, s.x, s.y);
    s.step = static_cast<int32_t>(std::max(0L, std::lround(static_cast<double>(2 * s.v + 4))));
  }
}

bool NkdEyeFldObj::Build(const NakedEyeSetting &setting) {
  Prepare(setting);
  const NakedEyeViewSpec view = NakedEyeViewCentre(setting);
  if (!Load(view) || stars.empty()) return false;
  ProjectStars(view);
  return true;
}

namespace {
// The star images of the view, and for each step the rows and columns that hold grey levels of 30 or more
// (the rest of an image is never drawn).
struct NakedEyeImages {
  SpriteSet set = SkyView::MakeStarSprites(0, false);
  int lo[15], hi[15];
  NakedEyeImages() {
    for (int k = 0; k < 15; ++k) {
      lo[k] = set.size;
      hi[k] = -1;
      for (int r = 0; r < set.size; ++r)
        for (int c = 0; c < set.size; ++c)
          if (set.at(k, r, c) >= 30) {
            lo[k] = std::min({lo[k], r, c});
            hi[k] = std::max({hi[k], r, c});
          }
    }
  }
};
const NakedEyeImages &NakedEyeSprites() {
  static const NakedEyeImages images;
  return images;
}
} // namespace

QImage NkdEyeFldObj::Draw() const {
  const int w = 240, h = std::max(1, projection.H - 10);
  QImage pic(w, h, QImage::Format_RGB32);
  pic.fill(Qt::black);
  const NakedEyeImages &images = NakedEyeSprites();
  const SpriteSet &s = images.set;
  const int half = s.size / 2;
  for (const NakedEyeStar &st : stars) {
    const int step = std::clamp(static_cast<int>(st.step), 0, 14);
    const long cx = std::lround(static_cast<double>(st.x)), cy = std::lround(static_cast<double>(st.y));
    if (cx < -half || cy < -half || cx >= w + half || cy >= h + half) continue;
    for (int r = images.lo[step]; r <= images.hi[step]; ++r) {
      const long py = cy + r - half;
      if (py < 0 || py >= h) continue;
      QRgb *line = reinterpret_cast<QRgb *>(pic.scanLine(static_cast<int>(py)));
      const uint8_t *src = &s.image[step][r * s.size];
      for (int c = images.lo[step]; c <= images.hi[step]; ++c) {
        const int g = src[c];
        if (g < 30) continue;
        const long px = cx + c - half;
        if (px < 0 || px >= w) continue;
        if (g > qRed(line[px])) line[px] = qRgb(g, g, g);
      }
    }
  }
  return pic;
}

int NkdEyeFldObj::StarAtPoint(double x, double y) const {
  int best = -1;
  double bestD = 5;
  for (size_t i = 0; i < stars.size(); ++i) {
    const double dx = static_cast<double>(stars[i].x) - x, dy = static_cast<double>(stars[i].y) - y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

NakedEyeStarTexts NakedEyeStarInfo(const NakedEyeStar &star) {
  return NakedEyeStarTexts{SexagesimalText(2, "h ", "m ", "s", star.ra),
                           SexagesimalText(1, "\u00b0 ", "' ", "\"", star.dec), FixedText(3, star.v)};
}

} // namespace stelo
