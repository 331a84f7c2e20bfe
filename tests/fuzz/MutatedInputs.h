// Mutated inputs for the randomised-bytes tests of the file readers: damaged copies of well-formed files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace stelo::fuzz {

// How many cases each reader gets: STELO_FUZZ_CASES when set (for a longer run), else the default.
inline int FuzzCaseCount(int byDefault = 3000) {
  if (const char *env = std::getenv("STELO_FUZZ_CASES")) {
    const int n = std::atoi(env);
    if (n > 0) return n;
  }
  return byDefault;
}

// A small generator of its own (SplitMix64), so that a seed gives the same cases with every standard
// library.
class CaseRandom {
public:
  explicit CaseRandom(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n (n > 0).
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  char byte() { return static_cast<char>(next() & 0xFF); }

private:
  uint64_t state_;
};

// The cases for one reader, from one or more well-formed files:
//   MutatedInputs gen(validFiles, 20240611);
//   for (int i = 0; i < n; ++i) { auto c = gen.next(); read(c.bytes); ... c.what names the damage }
// Case 0 of each valid file is the file itself; then, in turn: a truncation, flipped bits, overwritten
// bytes, an extreme byte (00, 7F, 80, FF) at a random place, one byte inserted or removed, a chunk
// appended or repeated, a wholly random file, characters typical of text files scattered in, and a
// truncation of a file with flipped bits.
class MutatedInputs {
public:
  struct Case {
    std::string bytes;
    std::string what;
  };

  MutatedInputs(std::vector<std::string> valid, uint64_t seed) : valid_(std::move(valid)), rng_(seed) {}

  Case next() {
    const size_t serial = serial_++;
    const std::string &base = valid_[serial % valid_.size()];
    if (serial < valid_.size()) return {base, "well-formed file " + std::to_string(serial)};
    std::string b = base;
    const size_t kind = (serial / valid_.size()) % 9;
    switch (kind) {
    case 0: {
      const size_t len = rng_.below(b.size() + 1);
      b.resize(len);
      return {b, "cut to " + std::to_string(len) + " bytes"};
    }
    case 1: {
      const size_t flips = 1 + rng_.below(4);
      for (size_t i = 0; i < flips && !b.empty(); ++i) b[rng_.below(b.size())] ^= static_cast<char>(1u << rng_.below(8));
      return {b, std::to_string(flips) + " bits flipped"};
    }
    case 2: {
      const size_t n = 1 + rng_.below(16);
      for (size_t i = 0; i < n && !b.empty(); ++i) b[rng_.below(b.size())] = rng_.byte();
      return {b, std::to_string(n) + " bytes overwritten"};
    }
    case 3: {
      static constexpr char kExtremes[] = {'\x00', '\x7F', '\x80', '\xFF'};
      if (!b.empty()) {
        const size_t at = rng_.below(b.size());
        b[at] = kExtremes[rng_.below(4)];
        return {b, "extreme byte at " + std::to_string(at)};
      }
      return {b, "empty"};
    }
    case 4: {
      const size_t at = rng_.below(b.size() + 1);
      if (rng_.below(2) == 0 || b.empty()) {
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), rng_.byte());
        return {b, "byte inserted at " + std::to_string(at)};
      }
      b.erase(std::min(at, b.size() - 1), 1);
      return {b, "byte removed at " + std::to_string(at)};
    }
    case 5: {
      const size_t from = rng_.below(b.size() + 1);
      const size_t len = rng_.below(b.size() - from + 1);
      b += b.substr(from, len);
      if (rng_.below(4) == 0) b.push_back(rng_.byte());
      return {b, "grown to " + std::to_string(b.size()) + " bytes"};
    }
    case 6: {
      const size_t len = rng_.below(2 * base.size() + 2);
      b.assign(len, '\0');
      for (char &c : b) c = rng_.byte();
      return {b, "random file of " + std::to_string(len) + " bytes"};
    }
    case 7: {
      static constexpr char kText[] = " 0123456789.,-+eE\r\n\"'hms\xB0:;\t";
      const size_t n = 1 + rng_.below(24);
      for (size_t i = 0; i < n && !b.empty(); ++i) b[rng_.below(b.size())] = kText[rng_.below(sizeof kText - 1)];
      return {b, std::to_string(n) + " text characters scattered"};
    }
    default: {
      for (int i = 0; i < 3 && !b.empty(); ++i) b[rng_.below(b.size())] ^= static_cast<char>(1u << rng_.below(8));
      b.resize(rng_.below(b.size() + 1));
      return {b, "flipped and cut to " + std::to_string(b.size()) + " bytes"};
    }
    }
  }

private:
  std::vector<std::string> valid_;
  CaseRandom rng_;
  size_t serial_ = 0;
};

} // namespace stelo::fuzz
