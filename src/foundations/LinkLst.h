// The ordered list with a cursor that holds fields, catalogues and result lists.
#pragma once

#include <cstdlib>
#include <functional>
#include <iterator>
#include <list>
#include <stdexcept>

namespace stelo {

// Records are stored by value in a doubly linked list, so a pointer to a record stays valid until that
// record is deleted, whatever else is inserted or deleted.
//
// The cursor is either on a record (index 0 .. Count()-1) or before the first record (index -1).
//  - A new or emptied list has the cursor before the first record; Reset() puts it there again.
//  - Next() and Previous() move one record and return it. At the last record Next(), and at the first
//    record Previous(), return nullptr and leave the cursor where it is; Previous() before the first
//    record does the same. So `Reset(); while (T *r = Next()) ...` visits every record, and
//    `for (T *r = GoToEnd(); r; r = Previous())` visits them backwards.
//  - MoveTo(i) puts the cursor on record i and returns it; outside 0..Count()-1 it returns nullptr and
//    leaves the cursor alone. GoToEnd() moves to the last record (nullptr and index -1 when empty).
//  - Every insertion leaves the cursor on the new record. InsertAfterCursor() inserts at the front when
//    the cursor is before the first record, so repeated calls after Reset() keep the insertion order.
//  - DeleteAtCursor() removes the record under the cursor and moves the cursor to the previous record
//    (before the first when the first was deleted), so `Reset(); while (T *r = Next()) if (bad(*r))
//    DeleteAtCursor();` removes records without skipping any. Before the first record it does nothing.
//  - AtFirst() is true on record 0; AtEnd() when Next() would return nullptr (cursor on the last
//    record, or the list empty).
//  - InsertSorted() keeps ascending order of the comparison given to SetUp(): greater(a, b) is true
//    when a sorts after b. The place is searched from the cursor, forwards while the new record is
//    greater than the records passed, backwards otherwise; equal records end up in no promised order.
template <class T>
class OrderedList {
public:
  using Greater = std::function<bool(const T &, const T &)>;
  using iterator = typename std::list<T>::iterator;
  using const_iterator = typename std::list<T>::const_iterator;

  OrderedList() = default;
  explicit OrderedList(Greater greater) : greater_(std::move(greater)) {}
  // Copies carry the records, the comparison and the cursor position.
  OrderedList(const OrderedList &other) : records_(other.records_), greater_(other.greater_) {
    MoveTo(other.index_);
  }
  OrderedList(OrderedList &&other) noexcept
      : records_(std::move(other.records_)), greater_(std::move(other.greater_)) {
    MoveTo(other.index_);
    other.Reset();
  }
  OrderedList &operator=(OrderedList other) noexcept {
    records_.swap(other.records_);
    greater_.swap(other.greater_);
    Reset();
    MoveTo(other.index_);
    return *this;
  }

  // Empties the list and sets the comparison used by InsertSorted (none needed otherwise).
  void SetUp(Greater greater = {}) {
    Empty();
    greater_ = std::move(greater);
  }

  void Empty() {
    records_.clear();
    Reset();
  }

  void InsertFirst(const T &record) {
    cursor_ = records_.insert(records_.begin(), record);
    index_ = 0;
  }

  void InsertAfterCursor(const T &record) {
    iterator at = index_ < 0 ? records_.begin() : std::next(cursor_);
    cursor_ = records_.insert(at, record);
    ++index_;
  }

  void InsertSorted(const T &record) {
    if (!greater_) throw std::logic_error("OrderedList::InsertSorted without a comparison");
    if (records_.empty()) {
      InsertFirst(record);
      return;
    }
    if (index_ < 0) {
      cursor_ = records_.begin();
      index_ = 0;
    }
    if (greater_(record, *cursor_)) {
      // Forwards to the last record the new one is greater than.
      for (iterator n = std::next(cursor_); n != records_.end() && greater_(record, *n); ++n) {
        cursor_ = n;
        ++index_;
      }
    } else {
      // Backwards past every record the new one is not greater than.
      while (index_ >= 0 && !greater_(record, *cursor_)) {
        if (index_ == 0) {
          Reset();
        } else {
          --cursor_;
          --index_;
        }
      }
    }
    InsertAfterCursor(record);
  }

  void DeleteAtCursor() {
    if (index_ < 0) return;
    iterator gone = cursor_;
    if (index_ == 0)
      cursor_ = records_.end();
    else
      --cursor_;
    --index_;
    records_.erase(gone);
  }

  void Reset() {
    cursor_ = records_.end();
    index_ = -1;
  }

  T *Next() {
    if (index_ < 0) {
      if (records_.empty()) return nullptr;
      cursor_ = records_.begin();
    } else {
      iterator n = std::next(cursor_);
      if (n == records_.end()) return nullptr;
      cursor_ = n;
    }
    ++index_;
    return &*cursor_;
  }

  T *Previous() {
    if (index_ <= 0) return nullptr;
    --cursor_;
    --index_;
    return &*cursor_;
  }

  T *MoveTo(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    // Walk from whichever of the start, the cursor and the end is nearest.
    int fromStart = index, fromEnd = Count() - 1 - index, fromCursor = index_ < 0 ? fromStart + 1 : index - index_;
    if (std::abs(fromCursor) <= fromStart && std::abs(fromCursor) <= fromEnd) {
      std::advance(cursor_, fromCursor);
    } else if (fromStart <= fromEnd) {
      cursor_ = std::next(records_.begin(), fromStart);
    } else {
      cursor_ = std::prev(records_.end(), fromEnd + 1);
    }
    index_ = index;
    return &*cursor_;
  }

  T *GoToEnd() {
    if (records_.empty()) {
      Reset();
      return nullptr;
    }
    cursor_ = std::prev(records_.end());
    index_ = Count() - 1;
    return &*cursor_;
  }

  bool IsEmpty() const { return records_.empty(); }
  bool AtEnd() const { return index_ == Count() - 1; }
  bool AtFirst() const { return index_ == 0; }
  int Count() const { return static_cast<int>(records_.size()); }

  // The record under the cursor (nullptr before the first) and the cursor's index (-1 before the first).
  T *current() { return index_ < 0 ? nullptr : &*cursor_; }
  const T *current() const { return index_ < 0 ? nullptr : &*cursor_; }
  int cursorIndex() const { return index_; }

  // Plain iteration; does not move the cursor.
  iterator begin() { return records_.begin(); }
  iterator end() { return records_.end(); }
  const_iterator begin() const { return records_.begin(); }
  const_iterator end() const { return records_.end(); }

private:
  std::list<T> records_;
  iterator cursor_ = records_.end(); // valid only when index_ >= 0
  int index_ = -1;
  Greater greater_;
};

} // namespace stelo
