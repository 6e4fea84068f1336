// Intrusive reference counting for every object shared with the browser
// runtime, in the shape of the runtime's published API.
//
// Objects that the runtime and the program both hold (clients, handlers,
// tasks, browsers, values) derive, virtually, from CefBaseRefCounted and are
// held through CefRefPtr. A concrete class implements the three operations
// once with IMPLEMENT_REFCOUNTING; the count is atomic, so references may be
// taken and dropped on any thread. Release deletes the object at zero.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  // True when this call released the last reference (the object is gone).
  virtual bool Release() const = 0;
  virtual bool HasOneRef() const = 0;

 protected:
  virtual ~CefBaseRefCounted() = default;
};

// The older name of the same base; both spellings are in use.
using CefBase = CefBaseRefCounted;

// The counter behind IMPLEMENT_REFCOUNTING.
class CefRefCount {
 public:
  CefRefCount() = default;
  CefRefCount(const CefRefCount&) = delete;
  CefRefCount& operator=(const CefRefCount&) = delete;

  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // True when the count reached zero.
  bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }
  int count() const { return count_.load(std::memory_order_acquire); }

 private:
  mutable std::atomic<int> count_{0};
};

#define IMPLEMENT_REFCOUNTING(ClassName)          \
 public:                                          \
  void AddRef() const override {                  \
    ref_count_.AddRef();                          \
  }                                               \
  bool Release() const override {                 \
    if (ref_count_.Release()) {                   \
      delete static_cast<const ClassName*>(this); \
      return true;                                \
    }                                             \
    return false;                                 \
  }                                               \
  bool HasOneRef() const override {               \
    return ref_count_.HasOneRef();                \
  }                                               \
                                                  \
 private:                                         \
  CefRefCount ref_count_

// A strong reference: adds one on copy, releases on destruction.
template <class T>
class CefRefPtr {
 public:
  using element_type = T;

  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}  // NOLINT: implicit like a raw pointer.
  CefRefPtr(T* p) : ptr_(p) {   // NOLINT: implicit like a raw pointer.
    if (ptr_)
      ptr_->AddRef();
  }
  CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.ptr_) {}
  template <class U>
  CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get()) {}  // NOLINT
  CefRefPtr(CefRefPtr&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  template <class U>
  CefRefPtr(CefRefPtr<U>&& other) noexcept : ptr_(other.release()) {}  // NOLINT
  ~CefRefPtr() {
    if (ptr_)
      ptr_->Release();
  }

  CefRefPtr& operator=(T* p) {
    CefRefPtr(p).swap(*this);
    return *this;
  }
  CefRefPtr& operator=(const CefRefPtr& other) {
    CefRefPtr(other).swap(*this);
    return *this;
  }
  CefRefPtr& operator=(CefRefPtr&& other) noexcept {
    CefRefPtr(std::move(other)).swap(*this);
    return *this;
  }
  template <class U>
  CefRefPtr& operator=(const CefRefPtr<U>& other) {
    CefRefPtr(other).swap(*this);
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  // Converts like the pointer it holds, so `if (ptr)` and comparisons work.
  operator T*() const { return ptr_; }  // NOLINT: implicit on purpose.

  void swap(CefRefPtr& other) noexcept { std::swap(ptr_, other.ptr_); }
  // Hands the reference to the caller without releasing it.
  T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  T* ptr_ = nullptr;
};
