// The cursor keys of the spectrum windows: keypad 4, 6, 8, 2 move a cursor one step, and a held key repeats after half a second, then every 50 ms.
#pragma once

#include <functional>

#include <QObject>
#include <Qt>

class QKeyEvent;
class QTimer;

namespace stelo {

// The step of a keypad key: 4 left (dx -1), 6 right (+1), 8 up (dy -1), 2 down (+1). False for any other
// key, and for the digit keys of the main keyboard.
bool KeypadStep(int key, Qt::KeyboardModifiers mods, int &dx, int &dy);

// Press and auto-repeat of the keypad steps for one window: the window forwards its key events and gets
// move(dx, dy) at the press and at each repeat.
class KeypadRepeat : public QObject {
public:
  static constexpr int kFirstDelayMs = 500, kRepeatMs = 50;

  KeypadRepeat(QObject *parent, std::function<void(int dx, int dy)> move);
  // A key press: true when it was a keypad step (moved once, repeat timer started). The keyboard's own
  // repeated presses are not steps: the timer does the repeating.
  bool Press(const QKeyEvent *e);
  // A key release (not the keyboard's repeat) stops the repeating.
  void Release(const QKeyEvent *e);
  QTimer *timer() const { return timer_; }

private:
  std::function<void(int, int)> move_;
  QTimer *timer_;
  int dx_ = 0, dy_ = 0;
};

} // namespace stelo
