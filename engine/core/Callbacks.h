#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

/// The argument a bound call receives: nothing, or one plain value.
using CallArg = std::variant<std::monostate, bool, int, float, std::string>;

/// How a callback argument of type A travels as a CallArg (empty payload types carry nothing).
template <class A>
CallArg ToCallArg(const A& value) {
  if constexpr (std::is_empty_v<A>) {
    return std::monostate{};
  } else {
    return CallArg(value);
  }
}

/// One bound call of a callback list: a method of a live object, chosen in content (object
/// path + component type + method name) or added in code.
struct CallbackBinding {
  /// The object the call goes to (a component, or a scene object); skipped once it is gone.
  Ref<Object> target;
  /// Calls the method on the target with the argument.
  std::function<void(Object&, const CallArg&)> call;
  /// The argument authored with the binding, used when the method takes one and the list
  /// passes none (or passes an empty payload).
  CallArg constant;
  /// Whether the list's own argument is handed to the method.
  bool passListArgument = false;
  /// What the binding names, for the inspector and for error lines.
  std::string description;
};

/// Base of every callback list, so the content layer can treat them alike.
class CallbacksBase {
 public:
  std::vector<CallbackBinding>& Bindings() { return bindings_; }
  const std::vector<CallbackBinding>& Bindings() const { return bindings_; }
  bool Empty() const { return bindings_.empty() && listenerCount_ == 0; }

 protected:
  std::vector<CallbackBinding> bindings_;
  size_t listenerCount_ = 0;
};

/// An ordered list of bound calls, authored in content and invoked in order. Calls whose
/// target has been destroyed are skipped.
template <class... Args>
class Callbacks : public CallbacksBase {
  static_assert(sizeof...(Args) <= 1, "callback lists take zero or one argument");

 public:
  /// Adds a call in code (after the authored ones).
  void AddListener(std::function<void(Args...)> fn) {
    listeners_.push_back(std::move(fn));
    listenerCount_ = listeners_.size();
  }
  void RemoveAllListeners() {
    listeners_.clear();
    listenerCount_ = 0;
  }

  void Invoke(Args... args) const {
    // Copies guard against a call that edits this list.
    const std::vector<CallbackBinding> bindings = bindings_;
    for (const CallbackBinding& b : bindings) {
      Object* target = b.target.Get();
      if (!target || !b.call)
        continue;
      if constexpr (sizeof...(Args) == 1) {
        CallArg a = (ToCallArg(args), ...);
        if (b.passListArgument && !std::holds_alternative<std::monostate>(a)) {
          b.call(*target, a);
          continue;
        }
      }
      b.call(*target, b.constant);
    }
    const auto listeners = listeners_;
    for (const auto& fn : listeners)
      fn(args...);
  }

 private:
  std::vector<std::function<void(Args...)>> listeners_;
};

}  // namespace engine
