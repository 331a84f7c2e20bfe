// The pulsar sound on the computer's default sound output (Qt Multimedia), pulling bytes from the sound stream.
#pragma once

#include <QIODevice>
#include <memory>

class QAudioSink;

namespace stelo {

class PulsarSoundObj;

class PulsarAudioOut : public QIODevice {
  Q_OBJECT
public:
  explicit PulsarAudioOut(QObject *parent = nullptr);
  ~PulsarAudioOut() override;
  // Whether a sound output device exists.
  static bool DeviceAvailable();
  // Plays the stream (8-bit unsigned mono at its sample rate); volume 0..1.
  bool Play(PulsarSoundObj &stream, double volume);
  void Halt();
  void SetVolume(double volume);
  bool Playing() const { return sink_ != nullptr; }

protected:
  qint64 readData(char *data, qint64 maxSize) override;
  qint64 writeData(const char *, qint64) override { return -1; }
  qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

private:
  PulsarSoundObj *stream_ = nullptr;
  std::unique_ptr<QAudioSink> sink_;
};

} // namespace stelo
