// Data merge into the star catalogue: generated spectral types and intrinsic colours, and the zone file builder.
#include "catalogue_tools/FlMrgDlg.h"
#include "catalogue_tools/ZonePack.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "foundations/BinaryIO.h"
#include "foundations/PathUt.h"

namespace stelo {

namespace {

constexpr size_t kCodeOffset = 8;
constexpr size_t kBMinusVOffset = 14;
constexpr size_t kUMinusBOffset = 16;
constexpr size_t kFlagsOffset = 20;

struct Colours {
  double bMinusV;
  double uMinusB;
};

Colours Between(const Colours &a, const Colours &b, double x) {
  return {a.bMinusV + x * (b.bMinusV - a.bMinusV), a.uMinusB + x * (b.uMinusB - a.uMinusB)};
}

Colours RowColours(const IntrinsicColourRow &row) { return {row.bMinusV, row.uMinusB}; }

// Linear in the key between the rows around it; the first row below the table, the last row above it.
Colours Lookup(std::span<const IntrinsicColourRow> table, int key) {
  for (size_t i = 0; i < table.size(); ++i) {
    const IntrinsicColourRow &row = table[i];
    if (row.key > key) {
      if (i == 0) return RowColours(row);
      const IntrinsicColourRow &prev = table[i - 1];
      const double x = static_cast<double>(key - prev.key) / (row.key - prev.key);
      return Between(RowColours(prev), RowColours(row), x);
    }
    if (row.key == key) return RowColours(row);
  }
  return RowColours(table.back());
}

Colours GiantLookup(int key) {
  if (key < kGiantColours.front().key)
    return Between(Lookup(kSupergiantColours, key), Lookup(kMainSequenceColours, key), 0.5);
  return Lookup(kGiantColours, key);
}

int16_t Millis(double value) { return static_cast<int16_t>(std::nearbyint(1000.0 * value)); }

} // namespace

GeneratedStarFields GeneratedFieldsOfRecord(const uint8_t *record) {
  ByteReader r(record, kZoneRecordSize);
  GeneratedStarFields f;
  r.seek(kCodeOffset);
  f.spectralCode = r.i32();
  r.seek(kBMinusVOffset);
  f.bMinusV = r.i16();
  f.uMinusB = r.i16();
  r.seek(kFlagsOffset);
  f.flags = r.u8();
  return f;
}

void StoreGeneratedFields(const GeneratedStarFields &fields, uint8_t *record) {
  auto put = [record](size_t offset, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(kCodeOffset, static_cast<uint32_t>(fields.spectralCode), 4);
  put(kBMinusVOffset, static_cast<uint16_t>(fields.bMinusV), 2);
  put(kUMinusBOffset, static_cast<uint16_t>(fields.uMinusB), 2);
  record[kFlagsOffset] = fields.flags;
}

std::pair<double, double> IntrinsicColours(SpectralTypeCode code) {
  const int key = SpectralClassOf(code) * 100 + SubclassTenthsOf(code);
  const int lum = LuminosityOf(code);
  Colours c;
  if (lum == 10)
    c = Lookup(kSupergiantColours, key);
  else if (lum == 30)
    c = GiantLookup(key);
  else if (lum == 50)
    c = Lookup(kMainSequenceColours, key);
  else if (lum > 30)
    c = Between(GiantLookup(key), Lookup(kMainSequenceColours, key), (lum - 30) / 20.0);
  else if (lum > 10)
    c = Between(Lookup(kSupergiantColours, key), GiantLookup(key), (lum - 10) / 20.0);
  else
    c = Lookup(kMainSequenceColours, key);
  return {c.bMinusV, c.uMinusB};
}

int GenStarsObj::ClassIndexFor(double u) {
  for (int i = 0; i < static_cast<int>(kClasses.size()); ++i)
    if (kClasses[i].cumulative >= u) return i;
  return static_cast<int>(kClasses.size()) - 1;
}

int GenStarsObj::LuminosityIndexFor(double u) {
  for (int i = 0; i < static_cast<int>(kLuminosities.size()); ++i)
    if (kLuminosities[i].cumulative >= u) return i;
  return static_cast<int>(kLuminosities.size()) - 1;
}

std::string GenStarsObj::RandomSpectralType(UniformRandom &rng) {
  const ClassEntry &cls = kClasses[ClassIndexFor(rng.Next())];
  const LuminosityEntry &lum = kLuminosities[LuminosityIndexFor(rng.Next())];
  const int subclass = cls.minSubclass + rng.NextInt(cls.maxSubclass - cls.minSubclass + 1);
  return std::string(cls.text) + std::to_string(subclass) + " " + lum.text;
}

std::string GenStarsObj::RandomLuminosityClass(UniformRandom &rng) {
  return kLuminosities[LuminosityIndexFor(rng.Next())].text;
}

bool GenerateStar(GeneratedStarFields &rec, UniformRandom &rng) {
  if (rec.bMinusV < kUnknownColour && rec.uMinusB < kUnknownColour && rec.spectralCode != 0) return false;

  if (rec.bMinusV == kUnknownColour) rec.flags |= kBMinusVAssigned;
  if (rec.uMinusB == kUnknownColour) rec.flags |= kUMinusBAssigned;
  if (rec.spectralCode != 0)
    rec.flags &= static_cast<uint8_t>(~kSpectralTypeAssigned);
  else
    rec.flags |= kSpectralTypeAssigned | kLuminosityAssigned;
  const int lum = LuminosityOf(rec.spectralCode);
  if (lum < 10 || lum > 50) rec.flags |= kLuminosityAssigned;

  bool changed = false;
  if (rec.flags & kSpectralTypeAssigned) {
    const SpectralTypeCode code = ParseSpectralType(GenStarsObj::RandomSpectralType(rng));
    if (code != 0) {
      rec.spectralCode = code;
      changed = true;
    }
  } else if (rec.flags & kLuminosityAssigned) {
    std::string text = SpectralTypeText(rec.spectralCode);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const SpectralTypeCode code = ParseSpectralType(text + " " + GenStarsObj::RandomLuminosityClass(rng));
    if (code != 0) {
      rec.spectralCode = code;
      changed = true;
    }
  }

  if (rec.flags & (kBMinusVAssigned | kUMinusBAssigned)) {
    const auto [bv, ub] = IntrinsicColours(rec.spectralCode);
    if (rec.flags & kBMinusVAssigned) rec.bMinusV = Millis(bv);
    if (rec.flags & kUMinusBAssigned) rec.uMinusB = Millis(ub);
    changed = true;
  }
  return changed;
}

int GenerateStarsInRecords(std::vector<uint8_t> &records, UniformRandom &rng) {
  int changed = 0;
  for (size_t pos = 0; pos + kZoneRecordSize <= records.size(); pos += kZoneRecordSize) {
    GeneratedStarFields f = GeneratedFieldsOfRecord(&records[pos]);
    if (GenerateStar(f, rng)) {
      StoreGeneratedFields(f, &records[pos]);
      ++changed;
    }
  }
  return changed;
}

bool BuildZoneFile(const std::vector<std::string> &regionFiles, const std::string &zoneFile, int *ioResult) {
  auto fail = [ioResult](int code) {
    if (ioResult) *ioResult = code;
    return false;
  };
  struct Entry {
    int32_t ra;
    int32_t dec;
    size_t offset;
  };
  std::string all;
  for (const std::string &region : regionFiles) {
    std::string bytes;
    if (int code = ReadFileBytes(region, bytes); code != 0) return fail(code);
    if (bytes.size() % kZoneRecordSize != 0) return fail(EReadError::kCode);
    all += bytes;
  }
  std::vector<Entry> entries;
  entries.reserve(all.size() / kZoneRecordSize);
  ByteReader reader(all);
  for (size_t offset = 0; offset < all.size(); offset += kZoneRecordSize) {
    reader.seek(offset);
    const int32_t ra = reader.i32();
    const int32_t dec = reader.i32();
    entries.push_back({ra, dec, offset});
  }
  SortZoneOrder(entries);
  std::string out;
  out.reserve(all.size());
  for (const Entry &e : entries) out.append(all, e.offset, kZoneRecordSize);
  if (int code = WriteFileAtomically(zoneFile, out); code != 0) return fail(code);
  if (ioResult) *ioResult = 0;
  return true;
}

} // namespace stelo
