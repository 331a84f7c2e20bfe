// ".wav" files: PCM 16-bit mono, the form of the program's sound effects.
#pragma once

#include <string>
#include <vector>

namespace stelo::assets {

inline constexpr int kSampleRate = 22050;

// The whole file: RIFF header, "fmt " chunk (PCM, 1 channel, 16 bits) and "data" chunk.
// Samples are in -1..1; values outside are clamped.
std::string EncodeWav16(const std::vector<float> &samples, int sampleRate = kSampleRate);

} // namespace stelo::assets
