// Orbit records made for tests: an asteroid placed at a chosen J2000.0 right ascension, declination and
// distance at a Julian date, on a circular-speed orbit, written to orbit files in a scratch directory.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/Coords.h"
#include "foundations/Orbit_Pr.h"
#include "foundations/PathUt.h"

namespace stelo::test {

inline OrbitFileRec AsteroidAt(const std::string &name, const std::string &number, Extended jd, double raHours,
                               double decDeg, double deltaAU, double H, uint8_t typeCode = 0) {
  // The Earth in the J2000.0 ecliptic (the inverse of the state's precession).
  const EarthState earth = EarthStateAt(jd);
  Rotation3 back;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) back.m[r][c] = earth.toDate.m[c][r];
  const Vector3 e = back.Apply(earth.vector);
  // The direction, equatorial to ecliptic by the J2000.0 obliquity.
  const Extended ra = raHours * HoursToRad, dec = decDeg * DegToRad, eps = MeanObliquity(JD_J2000);
  const Vector3 q{std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
  const Vector3 u{q.x, std::cos(eps) * q.y + std::sin(eps) * q.z, -std::sin(eps) * q.y + std::cos(eps) * q.z};
  OrbitFileRec rec;
  rec.name = name;
  rec.number = number;
  rec.epoch = jd;
  rec.position = Add(e, Scale(deltaAU * kKmPerAU, u));
  const Extended r = Norm(rec.position);
  const Vector3 along = Cross(Vector3{0, 0, 1}, rec.position);
  rec.velocity = Scale(std::sqrt(CentralBodyGM(0) / r) / Norm(along), along);
  rec.magLaw = kMagLawAsteroid;
  rec.magH = H;
  rec.magG = 0.15L;
  rec.typeCode = typeCode;
  return rec;
}

inline std::string OrbitFileBytes(const std::vector<OrbitFileRec> &recs) {
  std::string bytes;
  for (const OrbitFileRec &r : recs) WriteOrbitFileRec(bytes, r);
  return bytes;
}

// Writes the bytes to dir/name and returns the path in the program's form.
inline std::string PutFile(const std::filesystem::path &dir, const std::string &name, const std::string &bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return ProgramPath(dir.string()) + name;
}

} // namespace stelo::test
