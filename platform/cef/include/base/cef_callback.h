// The runtime's bound callback: a callable with its arguments bound, run at
// most once (std::move(callback).Run()), the form the runtime's task helpers
// take. base::BindOnce(functor, args...) binds every argument: a function, a
// member function with the object (a pointer or a CefRefPtr, which keeps it
// alive) first, or a lambda. Bound arguments are stored by value and moved
// into the call. Move-only; runs on whichever thread runs it.
#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace base {

template <typename Signature>
class OnceCallback;

template <typename R>
class OnceCallback<R()> {
 public:
  OnceCallback() = default;
  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;
  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !is_null(); }
  void Reset() { state_.reset(); }

  // Runs the callable and lets go of it and its bound arguments; a null
  // callback answers R().
  R Run() && {
    std::unique_ptr<State> state = std::move(state_);
    if (!state)
      return R();
    return state->Run();
  }

  struct State {
    virtual ~State() = default;
    virtual R Run() = 0;
  };
  explicit OnceCallback(std::unique_ptr<State> state) : state_(std::move(state)) {}

 private:
  std::unique_ptr<State> state_;
};

using OnceClosure = OnceCallback<void()>;

namespace internal {

template <typename R, typename Functor, typename... Bound>
class BoundState : public OnceCallback<R()>::State {
 public:
  template <typename F, typename... A>
  explicit BoundState(F&& functor, A&&... bound)
      : functor_(std::forward<F>(functor)), bound_(std::forward<A>(bound)...) {}
  R Run() override {
    return std::apply(
        [this](Bound&... bound) -> R { return std::invoke(std::move(functor_), std::move(bound)...); },
        bound_);
  }

 private:
  Functor functor_;
  std::tuple<Bound...> bound_;
};

}  // namespace internal

template <typename Functor, typename... Args>
auto BindOnce(Functor&& functor, Args&&... args) {
  using R = std::invoke_result_t<std::decay_t<Functor>, std::decay_t<Args>...>;
  using State = internal::BoundState<R, std::decay_t<Functor>, std::decay_t<Args>...>;
  return OnceCallback<R()>(
      std::make_unique<State>(std::forward<Functor>(functor), std::forward<Args>(args)...));
}

}  // namespace base
