// Weak callbacks: closures that do nothing once their owner is gone.
//
// An owner derives from SupportWeakCallback, which holds the only strong
// reference to a liveness token (WeakFlag). A WeakCallback keeps a weak
// reference to that token next to the wrapped callable; when the owner is
// destroyed (or, for WeakCallbackFlag, cancelled) the token dies and every
// callback bound to it turns into a no-op returning a default value.
//
// The check and the call are two steps: destroy an owner only on the thread
// that runs its callbacks, or after that thread has stopped.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace pbase {

// The liveness token. Only its lifetime matters.
struct WeakFlag {};

template <typename F>
class WeakCallback {
 public:
  WeakCallback(std::weak_ptr<WeakFlag> flag, F callable)
      : flag_(std::move(flag)), callable_(std::move(callable)) {}

  // Rebinds the callable type, e.g. a lambda callback to a std::function one.
  template <typename G, typename = std::enable_if_t<!std::is_same<F, G>::value>>
  WeakCallback(const WeakCallback<G>& other)  // NOLINT: implicit on purpose.
      : flag_(other.flag()), callable_(other.callable()) {}

  template <typename... Args>
  auto operator()(Args&&... args) const
      -> decltype(std::declval<const F&>()(std::forward<Args>(args)...)) {
    using Result = decltype(callable_(std::forward<Args>(args)...));
    if (flag_.expired() || IsEmpty())
      return Result();
    return callable_(std::forward<Args>(args)...);
  }

  bool Expired() const { return flag_.expired(); }

  const std::weak_ptr<WeakFlag>& flag() const { return flag_; }
  const F& callable() const { return callable_; }

 private:
  // An empty std::function would throw from inside a message loop; treat it as
  // a callback with nothing to do instead.
  template <typename G = F>
  auto IsEmptyImpl(int) const -> decltype(static_cast<bool>(std::declval<const G&>()), bool()) {
    return !static_cast<bool>(callable_);
  }
  bool IsEmptyImpl(...) const { return false; }
  bool IsEmpty() const { return IsEmptyImpl(0); }

  std::weak_ptr<WeakFlag> flag_;
  F callable_;
};

// Base of every object that hands out callbacks which may outlive it.
class SupportWeakCallback {
 public:
  SupportWeakCallback() = default;
  // A copy is a different owner: it gets its own token on demand.
  SupportWeakCallback(const SupportWeakCallback&) {}
  SupportWeakCallback& operator=(const SupportWeakCallback&) { return *this; }
  virtual ~SupportWeakCallback() = default;

  // A weak reference to the current token, made on first use (or anew after
  // the previous one was released).
  std::weak_ptr<WeakFlag> GetWeakFlag() {
    if (!flag_)
      flag_ = std::make_shared<WeakFlag>();
    return flag_;
  }

  template <typename F>
  WeakCallback<std::decay_t<F>> ToWeakCallback(F&& callable) {
    return WeakCallback<std::decay_t<F>>(GetWeakFlag(), std::forward<F>(callable));
  }

 protected:
  // Lapses every callback bound so far; later ones get a fresh token.
  void ReleaseWeakFlag() { flag_.reset(); }

 private:
  std::shared_ptr<WeakFlag> flag_;
};

// A stand-alone cancel handle: callbacks bound to it lapse together when it is
// cancelled, while the object that keeps it as a member lives on.
class WeakCallbackFlag final : public SupportWeakCallback {
 public:
  void Cancel() { ReleaseWeakFlag(); }
};

}  // namespace pbase
