// Tests of the ordered list: cursor movement, insertion and deletion around the cursor, sorted insertion.
#include "foundations/LinkLst.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace stelo {
namespace {

using List = OrderedList<int>;

List makeList(const std::vector<int> &values) {
  List list;
  for (int v : values) list.InsertAfterCursor(v);
  return list;
}

std::vector<int> contents(const List &list) { return std::vector<int>(list.begin(), list.end()); }

TEST(OrderedList, NewListIsEmptyWithCursorBeforeFirst) {
  List list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.cursorIndex(), -1);
  EXPECT_EQ(list.current(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Previous(), nullptr);
  EXPECT_EQ(list.GoToEnd(), nullptr);
  EXPECT_EQ(list.MoveTo(0), nullptr);
  EXPECT_TRUE(list.AtEnd());
  EXPECT_FALSE(list.AtFirst());
  list.DeleteAtCursor(); // nothing to delete
  EXPECT_EQ(list.Count(), 0);
}

TEST(OrderedList, InsertAfterCursorKeepsOrderAndFollowsTheNewRecord) {
  List list = makeList({1, 2, 3});
  EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.cursorIndex(), 2);

  struct Case {
    int cursor; // -1: Reset()
    int value;
    std::vector<int> after;
    int cursorAfter;
  } cases[] = {
      {-1, 9, {9, 1, 2, 3}, 0}, // before the first: at the front
      {0, 9, {1, 9, 2, 3}, 1},
      {1, 9, {1, 2, 9, 3}, 2},
      {2, 9, {1, 2, 3, 9}, 3},
  };
  for (const Case &c : cases) {
    List l = makeList({1, 2, 3});
    if (c.cursor < 0)
      l.Reset();
    else
      l.MoveTo(c.cursor);
    l.InsertAfterCursor(c.value);
    EXPECT_EQ(contents(l), c.after) << c.cursor;
    EXPECT_EQ(l.cursorIndex(), c.cursorAfter) << c.cursor;
    EXPECT_EQ(*l.current(), c.value) << c.cursor;
  }
}

TEST(OrderedList, InsertFirstFromAnyCursor) {
  for (int cursor : {-1, 0, 2}) {
    List l = makeList({1, 2, 3});
    if (cursor < 0) l.Reset(); else l.MoveTo(cursor);
    l.InsertFirst(0);
    EXPECT_EQ(contents(l), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(l.cursorIndex(), 0);
    EXPECT_TRUE(l.AtFirst());
  }
}

TEST(OrderedList, DeleteMovesCursorToPreviousRecord) {
  struct Case {
    int cursor;
    std::vector<int> after;
    int cursorAfter;
    int currentAfter; // value under the cursor, -1 for none
    int nextAfter;    // what Next() then gives, -1 for none
  } cases[] = {
      {0, {2, 3, 4}, -1, -1, 2}, // first: cursor before the first, Next gives the new first
      {1, {1, 3, 4}, 0, 1, 3},   // middle
      {3, {1, 2, 3}, 2, 3, -1},  // last: cursor on the new last
  };
  for (const Case &c : cases) {
    List l = makeList({1, 2, 3, 4});
    l.MoveTo(c.cursor);
    l.DeleteAtCursor();
    EXPECT_EQ(contents(l), c.after) << c.cursor;
    EXPECT_EQ(l.cursorIndex(), c.cursorAfter) << c.cursor;
    EXPECT_EQ(l.current() ? *l.current() : -1, c.currentAfter) << c.cursor;
    int *next = l.Next();
    EXPECT_EQ(next ? *next : -1, c.nextAfter) << c.cursor;
  }

  List l = makeList({1, 2});
  l.Reset();
  l.DeleteAtCursor(); // before the first: nothing happens
  EXPECT_EQ(contents(l), (std::vector<int>{1, 2}));
  l.MoveTo(0);
  l.DeleteAtCursor();
  l.Next();
  l.DeleteAtCursor();
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(l.cursorIndex(), -1);
  EXPECT_EQ(l.Next(), nullptr);
}

TEST(OrderedList, FilteringWhileWalkingSkipsNothing) {
  List l = makeList({2, 4, 5, 6, 8, 9, 10, 12});
  l.Reset();
  int visited = 0;
  while (int *r = l.Next()) {
    ++visited;
    if (*r % 2 == 0) l.DeleteAtCursor();
  }
  EXPECT_EQ(visited, 8);
  EXPECT_EQ(contents(l), (std::vector<int>{5, 9}));
}

TEST(OrderedList, WalkingBothWaysAndTheEnds) {
  List l = makeList({10, 20, 30});
  l.Reset();
  std::vector<int> forward;
  while (int *r = l.Next()) forward.push_back(*r);
  EXPECT_EQ(forward, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(l.cursorIndex(), 2); // Next at the end leaves the cursor on the last record
  EXPECT_TRUE(l.AtEnd());

  std::vector<int> backward;
  for (int *r = l.GoToEnd(); r; r = l.Previous()) backward.push_back(*r);
  EXPECT_EQ(backward, (std::vector<int>{30, 20, 10}));
  EXPECT_EQ(l.cursorIndex(), 0); // Previous at the first leaves the cursor on the first
  EXPECT_TRUE(l.AtFirst());
  EXPECT_FALSE(l.AtEnd());

  struct Case {
    int index;
    int value; // -1: nullptr
  } moves[] = {{0, 10}, {2, 30}, {1, 20}, {3, -1}, {-1, -1}, {0, 10}};
  l.MoveTo(1);
  for (const Case &m : moves) {
    int before = l.cursorIndex();
    int *r = l.MoveTo(m.index);
    EXPECT_EQ(r ? *r : -1, m.value) << m.index;
    EXPECT_EQ(l.cursorIndex(), r ? m.index : before) << m.index; // out of range: cursor unchanged
  }
}

TEST(OrderedList, PointersSurviveOtherInsertionsAndDeletions) {
  List l = makeList({1, 2, 3});
  int *two = l.MoveTo(1);
  l.Reset();
  for (int i = 0; i < 100; ++i) l.InsertAfterCursor(100 + i);
  l.MoveTo(0);
  l.DeleteAtCursor();
  EXPECT_EQ(*two, 2);
  *two = 22;
  EXPECT_EQ(*l.MoveTo(100), 22);
}

TEST(OrderedList, CopiesKeepTheCursorAndAreIndependent) {
  List a = makeList({1, 2, 3});
  a.MoveTo(1);
  List b = a;
  EXPECT_EQ(b.cursorIndex(), 1);
  EXPECT_EQ(*b.current(), 2);
  b.DeleteAtCursor();
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(*a.current(), 2);
  a = b;
  EXPECT_EQ(contents(a), (std::vector<int>{1, 3}));
  EXPECT_EQ(*a.current(), 1);
  List c = std::move(a);
  EXPECT_EQ(*c.Next(), 3);
}

// ---- sorted insertion ----

List sortedList() {
  List l;
  l.SetUp([](const int &a, const int &b) { return a > b; });
  return l;
}

TEST(OrderedList, InsertSortedFromEveryCursorPosition) {
  // Starting list 10 20 30 40; the cursor placed anywhere; the value lands in order and the cursor on it.
  for (int value : {5, 10, 15, 25, 40, 45}) {
    for (int cursor = -1; cursor < 4; ++cursor) {
      List l = sortedList();
      for (int v : {10, 20, 30, 40}) l.InsertAfterCursor(v);
      if (cursor < 0) l.Reset(); else l.MoveTo(cursor);
      l.InsertSorted(value);
      std::vector<int> got = contents(l);
      EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << value << " from " << cursor;
      EXPECT_EQ(got.size(), 5u);
      EXPECT_EQ(*l.current(), value) << value << " from " << cursor;
      EXPECT_EQ(got[static_cast<size_t>(l.cursorIndex())], value);
    }
  }
}

TEST(OrderedList, InsertSortedRandomSequencesWithWanderingCursor) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 200; ++round) {
    List l = sortedList();
    std::vector<int> inserted;
    int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      int value = static_cast<int>(rng() % 20); // many equal values
      // Put the cursor somewhere: before the first, on a record, or at the end.
      int where = static_cast<int>(rng() % static_cast<unsigned>(l.Count() + 2)) - 1;
      if (where < 0) l.Reset(); else if (where >= l.Count()) l.GoToEnd(); else l.MoveTo(where);
      l.InsertSorted(value);
      inserted.push_back(value);
      ASSERT_EQ(*l.current(), value);
    }
    std::sort(inserted.begin(), inserted.end());
    ASSERT_EQ(contents(l), inserted) << "round " << round;
    ASSERT_EQ(l.Count(), n);
  }
}

TEST(OrderedList, SortedByAKeyOfARecord) {
  struct Star {
    double mag;
    int id;
  };
  OrderedList<Star> l;
  l.SetUp([](const Star &a, const Star &b) { return a.mag > b.mag; });
  for (Star s : {Star{5.5, 1}, Star{2.0, 2}, Star{9.1, 3}, Star{3.3, 4}}) l.InsertSorted(s);
  std::vector<int> ids;
  for (const Star &s : l) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<int>{2, 4, 1, 3}));
  l.SetUp(); // empties
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_THROW(l.InsertSorted(Star{1, 1}), std::logic_error);
}

TEST(OrderedList, EmptyResetsTheCursor) {
  List l = makeList({1, 2, 3});
  l.Empty();
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(l.cursorIndex(), -1);
  l.InsertAfterCursor(7);
  EXPECT_EQ(contents(l), (std::vector<int>{7}));
}

} // namespace
} // namespace stelo
