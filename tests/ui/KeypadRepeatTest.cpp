// Tests of the keypad cursor keys of the spectrum windows: which keys step, and the press, repeat and release cycle.
#include "ui/KeypadRepeat.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace stelo {
namespace {

TEST(KeypadRepeat, OnlyTheKeypadArrowsStep) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    bool step;
    int dx, dy;
  };
  const Case cases[] = {
      {Qt::Key_4, Qt::KeypadModifier, true, -1, 0}, {Qt::Key_6, Qt::KeypadModifier, true, 1, 0},
      {Qt::Key_8, Qt::KeypadModifier, true, 0, -1}, {Qt::Key_2, Qt::KeypadModifier, true, 0, 1},
      {Qt::Key_5, Qt::KeypadModifier, false, 0, 0}, {Qt::Key_4, Qt::NoModifier, false, 0, 0},
      {Qt::Key_Left, Qt::NoModifier, false, 0, 0},  {Qt::Key_N, Qt::KeypadModifier, false, 0, 0},
  };
  for (const Case &c : cases) {
    int dx = 9, dy = 9;
    EXPECT_EQ(KeypadStep(c.key, c.mods, dx, dy), c.step) << c.key;
    if (c.step) {
      EXPECT_EQ(dx, c.dx) << c.key;
      EXPECT_EQ(dy, c.dy) << c.key;
    }
  }
}

TEST(KeypadRepeat, PressMovesOnceAndTheTimerRepeatsUntilRelease) {
  QObject owner;
  std::vector<std::pair<int, int>> moves;
  KeypadRepeat keys(&owner, [&](int dx, int dy) { moves.emplace_back(dx, dy); });
  QKeyEvent press(QEvent::KeyPress, Qt::Key_6, Qt::KeypadModifier);
  ASSERT_TRUE(keys.Press(&press));
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_TRUE(keys.timer()->isActive());
  EXPECT_EQ(keys.timer()->interval(), KeypadRepeat::kFirstDelayMs);
  // Each timeout repeats the step, from then on at the fast rate.
  QMetaObject::invokeMethod(keys.timer(), "timeout");
  QMetaObject::invokeMethod(keys.timer(), "timeout");
  EXPECT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves.back(), std::make_pair(1, 0));
  EXPECT_EQ(keys.timer()->interval(), KeypadRepeat::kRepeatMs);
  // The keyboard's own repeats neither step nor stop; the real release stops.
  QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_6, Qt::KeypadModifier, QString(), true);
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_6, Qt::KeypadModifier, QString(), true);
  EXPECT_FALSE(keys.Press(&repeatPress));
  keys.Release(&repeatRelease);
  EXPECT_TRUE(keys.timer()->isActive());
  EXPECT_EQ(moves.size(), 3u);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_6, Qt::KeypadModifier);
  keys.Release(&release);
  EXPECT_FALSE(keys.timer()->isActive());
  // Another key is not taken, and the next press starts over with the slow first delay.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  EXPECT_FALSE(keys.Press(&other));
  QKeyEvent up(QEvent::KeyPress, Qt::Key_8, Qt::KeypadModifier);
  ASSERT_TRUE(keys.Press(&up));
  EXPECT_EQ(moves.back(), std::make_pair(0, -1));
  EXPECT_EQ(keys.timer()->interval(), KeypadRepeat::kFirstDelayMs);
}

} // namespace
} // namespace stelo
