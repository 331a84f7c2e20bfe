// The cursor keys of the spectrum windows: keypad 4, 6, 8, 2 move a cursor one step, and a held key repeats after half a second, then every 50 ms.
#include "ui/KeypadRepeat.h"

#include <QKeyEvent>
#include <QTimer>

namespace stelo {

bool KeypadStep(int key, Qt::KeyboardModifiers mods, int &dx, int &dy) {
  if (!(mods & Qt::KeypadModifier)) return false;
  dx = dy = 0;
  switch (key) {
  case Qt::Key_4: dx = -1; return true;
  case Qt::Key_6: dx = 1; return true;
  case Qt::Key_8: dy = -1; return true;
  case Qt::Key_2: dy = 1; return true;
  default: return false;
  }
}

KeypadRepeat::KeypadRepeat(QObject *parent, std::function<void(int, int)> move)
    : QObject(parent), move_(std::move(move)), timer_(new QTimer(this)) {
  connect(timer_, &QTimer::timeout, this, [this] {
    timer_->setInterval(kRepeatMs);
    move_(dx_, dy_);
  });
}

bool KeypadRepeat::Press(const QKeyEvent *e) {
  if (e->isAutoRepeat()) return false;
  int dx = 0, dy = 0;
  if (!KeypadStep(e->key(), e->modifiers(), dx, dy)) return false;
  dx_ = dx, dy_ = dy;
  move_(dx_, dy_);
  timer_->start(kFirstDelayMs);
  return true;
}

void KeypadRepeat::Release(const QKeyEvent *e) {
  if (!e->isAutoRepeat()) timer_->stop();
}

} // namespace stelo
