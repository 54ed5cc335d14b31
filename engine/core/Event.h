#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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
    entries_.push_back(std::make_unique<Entry>(Entry{++lastToken_, std::move(fn), {}, {}, false}));
    return lastToken_;
  }

  /// Binds a member function of a live object; the pair (object, method) is its identity.
  template <class C>
  Token Subscribe(C* object, void (C::*method)(Args...)) {
    entries_.push_back(std::make_unique<Entry>(
        Entry{++lastToken_, [object, method](Args... a) { (object->*method)(a...); },
              Ref<Object>(object), KeyOf(method), false}));
    return lastToken_;
  }

  void Unsubscribe(Token token) {
    // Tokens are unique; the walk stops before the removal may compact the list under it.
    for (const auto& e : entries_) {
      if (e->token == token && !e->removed) {
        Remove(*e);
        return;
      }
    }
  }

  /// Removes the most recent subscription of (object, method), if any.
  template <class C>
  void Unsubscribe(C* object, void (C::*method)(Args...)) {
    const Key key = KeyOf(method);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      Entry& e = **it;
      if (!e.removed && e.owner.IsSet() && e.owner == Ref<Object>(object) && e.key == key) {
        Remove(e);
        return;
      }
    }
  }

  void Raise(Args... args) {
    ++raiseDepth_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      // Entries live on their own: a call that subscribes grows the list but moves none, and
      // one that unsubscribes only marks until the outermost raise ends.
      const Entry& e = *entries_[i];
      if (e.removed)
        continue;
      if (e.owner.IsSet() && !e.owner)
        continue;
      e.fn(args...);
    }
    if (--raiseDepth_ == 0 && removedCount_ > 0)
      Compact();
  }

  bool HasSubscribers() const { return entries_.size() > removedCount_; }
  size_t SubscriberCount() const { return entries_.size() - removedCount_; }
  void Clear() {
    for (const auto& e : entries_) {
      if (!e->removed) {
        e->removed = true;
        ++removedCount_;
      }
    }
    if (raiseDepth_ == 0)
      Compact();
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
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
    removedCount_ = 0;
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  Token lastToken_ = 0;
  size_t removedCount_ = 0;
  int raiseDepth_ = 0;
};

}  // namespace engine
