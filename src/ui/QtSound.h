// Sound effects through Qt Multimedia: ".wav" files played once or looped, and alert beeps.
#pragma once

#include <memory>
#include <string>

#include "ui/Sound.h"

class QSoundEffect;

namespace stelo {

// Plays one sound at a time; a new sound replaces the one that is playing. A missing or unreadable
// file is silent.
class QtSoundPlayer : public SoundPlayer {
public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;

  void play(const std::string &path, bool loop = false) override;
  void stop() override;
  void beep(Beep kind = Beep::Default) override;

private:
  std::unique_ptr<QSoundEffect> effect_;
};

} // namespace stelo
