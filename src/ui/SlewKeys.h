// The telescope panels' slew keys: N, S, E, W, or keypad 8, 2, 4, 6 (keypad 5 does nothing).
#pragma once

#include <Qt>

namespace stelo {

// The direction a key slews (0 north, 1 south, 2 east, 3 west), or -1 for any other key.
inline int SlewKeyDirection(int key, Qt::KeyboardModifiers mods) {
  const bool keypad = mods & Qt::KeypadModifier;
  switch (key) {
  case Qt::Key_N: return 0;
  case Qt::Key_S: return 1;
  case Qt::Key_E: return 2;
  case Qt::Key_W: return 3;
  case Qt::Key_8: return keypad ? 0 : -1;
  case Qt::Key_2: return keypad ? 1 : -1;
  case Qt::Key_4: return keypad ? 2 : -1;
  case Qt::Key_6: return keypad ? 3 : -1;
  default: return -1;
  }
}

} // namespace stelo
