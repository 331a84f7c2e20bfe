// Sound effects through Qt Multimedia.
#include "ui/QtSound.h"

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

#include "foundations/PathUt.h"

namespace stelo {

QtSoundPlayer::QtSoundPlayer() : effect_(std::make_unique<QSoundEffect>()) {}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const std::string &path, bool loop) {
  effect_->stop();
  if (!FileExists(path)) return;
  effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(NativePath(path))));
  effect_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
  effect_->play();
}

void QtSoundPlayer::stop() { effect_->stop(); }

void QtSoundPlayer::beep(Beep) { QApplication::beep(); }

} // namespace stelo
