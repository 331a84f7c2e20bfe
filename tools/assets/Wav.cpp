// ".wav" files: PCM 16-bit mono, the form of the program's sound effects.
#include "Wav.h"

#include "foundations/BinaryIO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stelo::assets {

std::string EncodeWav16(const std::vector<float> &samples, int sampleRate) {
  constexpr uint16_t kChannels = 1, kBits = 16, kFormatPcm = 1;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * 2u;
  const uint16_t blockAlign = kChannels * kBits / 8;
  std::string out;
  out.reserve(44 + dataBytes);
  ByteWriter w(out);
  w.raw("RIFF", 4).u32(36 + dataBytes).raw("WAVE", 4);
  w.raw("fmt ", 4).u32(16).u16(kFormatPcm).u16(kChannels).u32(static_cast<uint32_t>(sampleRate));
  w.u32(static_cast<uint32_t>(sampleRate) * blockAlign).u16(blockAlign).u16(kBits);
  w.raw("data", 4).u32(dataBytes);
  for (float s : samples) {
    const float c = std::clamp(s, -1.0f, 1.0f);
    w.i16(static_cast<int16_t>(std::lround(c * 32767.0f)));
  }
  return out;
}

} // namespace stelo::assets
