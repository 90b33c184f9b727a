// A single-thread cell that hands out either one exclusive borrow or any
// number of shared borrows at a time. Breaking that rule is a programming
// error and takes the crash path.
#pragma once

#include <cstdint>
#include <utility>

#include "rw/core/fatal.hpp"

namespace rw_scriptapi {

template <class T>
class BorrowCell {
 public:
  template <class... Args>
  explicit BorrowCell(Args&&... args) : value_(std::forward<Args>(args)...) {}
  BorrowCell(const BorrowCell&) = delete;
  BorrowCell& operator=(const BorrowCell&) = delete;

  class Shared {
   public:
    explicit Shared(const BorrowCell& cell) : cell_(&cell) {
      if (cell.exclusive_) rw_core::fatal("BorrowCell: shared borrow while an exclusive borrow is live");
      ++cell.shared_;
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() { --cell_->shared_; }
    const T& operator*() const { return cell_->value_; }
    const T* operator->() const { return &cell_->value_; }

   private:
    const BorrowCell* cell_;
  };

  class Exclusive {
   public:
    explicit Exclusive(BorrowCell& cell) : cell_(&cell) {
      if (cell.exclusive_ || cell.shared_ != 0) rw_core::fatal("BorrowCell: exclusive borrow while another borrow is live");
      cell.exclusive_ = true;
    }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
    ~Exclusive() { cell_->exclusive_ = false; }
    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }

   private:
    BorrowCell* cell_;
  };

  Shared borrow() const { return Shared(*this); }
  Exclusive borrow_mut() { return Exclusive(*this); }
  bool borrowed() const { return exclusive_ || shared_ != 0; }

 private:
  T value_;
  mutable std::uint64_t shared_ = 0;
  bool exclusive_ = false;
};

}  // namespace rw_scriptapi
