// Owning wrapper for COM interface pointers, so feature code never calls Release itself.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <unknwn.h>

#include <utility>

template <typename T>
class comPtr {
 public:
  comPtr() = default;
  // Takes over a reference the caller already owns.
  explicit comPtr(T* p) : p_(p) {}
  comPtr(comPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  comPtr& operator=(comPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  comPtr(const comPtr&) = delete;
  comPtr& operator=(const comPtr&) = delete;
  ~comPtr() { reset(); }

  // A new reference to a pointer someone else owns.
  static comPtr share(T* p) {
    if (p) p->AddRef();
    return comPtr(p);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};
