#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

/// A static multicast event. Callbacks run synchronously, in subscription order. A callback
/// removed during a raise is not called later in that raise; one added during a raise is first
/// called by the next raise. Member subscriptions are skipped once their object is gone.
template <class... Args>
class Event {
 public:
  using Token = uint64_t;

  Token Subscribe(std::function<void(Args...)> fn) {
    entries_.push_back(Entry{++lastToken_, std::move(fn), {}, {}, false});
    return lastToken_;
  }

  /// Binds a member function of a live object; the pair (object, method) is its identity.
  template <class C>
  Token Subscribe(C* object, void (C::*method)(Args...)) {
    Entry e{++lastToken_, [object, method](Args... a) { (object->*method)(a...); },
            Ref<Object>(object), KeyOf(method), false};
    entries_.push_back(std::move(e));
    return lastToken_;
  }

  void Unsubscribe(Token token) {
    for (Entry& e : entries_) {
      if (e.token == token && !e.removed)
        Remove(e);
    }
  }

  /// Removes the most recent subscription of (object, method), if any.
  template <class C>
  void Unsubscribe(C* object, void (C::*method)(Args...)) {
    const Key key = KeyOf(method);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (!it->removed && it->owner.IsSet() && it->owner == Ref<Object>(object) && it->key == key) {
        Remove(*it);
        return;
      }
    }
  }

  void Raise(Args... args) {
    ++raiseDepth_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      if (entries_[i].removed)
        continue;
      if (entries_[i].owner.IsSet() && !entries_[i].owner)
        continue;
      // Copy: the call may subscribe and so grow the list.
      auto fn = entries_[i].fn;
      fn(args...);
    }
    if (--raiseDepth_ == 0 && removedCount_ > 0)
      Compact();
  }

  bool HasSubscribers() const { return entries_.size() > removedCount_; }
  size_t SubscriberCount() const { return entries_.size() - removedCount_; }
  void Clear() {
    for (Entry& e : entries_) {
      if (!e.removed)
        Remove(e);
    }
  }

 private:
  using Key = std::array<unsigned char, 16>;
  struct Entry {
    Token token;
    std::function<void(Args...)> fn;
    Ref<Object> owner;
    Key key;
    bool removed;
  };

  template <class M>
  static Key KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(Key));
    Key k{};
    std::memcpy(k.data(), &method, sizeof(M));
    return k;
  }

  void Remove(Entry& e) {
    e.removed = true;
    ++removedCount_;
    if (raiseDepth_ == 0)
      Compact();
  }

  void Compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    removedCount_ = 0;
  }

  std::vector<Entry> entries_;
  Token lastToken_ = 0;
  size_t removedCount_ = 0;
  int raiseDepth_ = 0;
};

}  // namespace engine
