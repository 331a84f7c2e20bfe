// Sound effects and alert beeps, behind an interface: Qt Multimedia in the program, silence in tests.
#pragma once

#include <string>
#include <vector>

namespace stelo {

enum class Beep { Default, Stop, Warning, Question, Information };

class SoundPlayer {
public:
  virtual ~SoundPlayer() = default;
  // Plays a ".wav" file once or repeatedly. A missing file is silent, never an error.
  virtual void play(const std::string &path, bool loop = false) = 0;
  virtual void stop() = 0;
  virtual void beep(Beep kind = Beep::Default) = 0;
};

// Plays nothing; remembers what it was asked to play so that tests can check it.
class NullSound : public SoundPlayer {
public:
  void play(const std::string &path, bool loop = false) override { played.push_back(path + (loop ? " (loop)" : "")); }
  void stop() override { ++stops; }
  void beep(Beep) override { ++beeps; }

  std::vector<std::string> played;
  int stops = 0;
  int beeps = 0;
};

} // namespace stelo
