#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

namespace detail {

/// Remembers, per concrete class, whether it converts to one target type. Lookups run every
/// frame over many components of few classes; the run-time cast walks the class tree (and
/// compares type names) each time, this answers from a small hash table after the first.
class CastAnswers {
 public:
  enum class Answer { Unknown, No, Yes };

  Answer Find(const std::type_info* type) const {
    if (slots_.empty())
      return Answer::Unknown;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(type) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.type == type)
        return s.yes ? Answer::Yes : Answer::No;
      if (!s.type)
        return Answer::Unknown;
    }
  }

  void Store(const std::type_info* type, bool yes) {
    if ((used_ + 1) * 2 > slots_.size())
      Grow();
    Place(type, yes);
  }

 private:
  struct Slot {
    const std::type_info* type = nullptr;
    bool yes = false;
  };

  static size_t Hash(const std::type_info* type) { return reinterpret_cast<size_t>(type) >> 4; }

  void Place(const std::type_info* type, bool yes) {
    const size_t mask = slots_.size() - 1;
    size_t i = Hash(type) & mask;
    while (slots_[i].type && slots_[i].type != type)
      i = (i + 1) & mask;
    if (!slots_[i].type)
      ++used_;
    slots_[i] = Slot{type, yes};
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& s : old) {
      if (s.type)
        Place(s.type, s.yes);
    }
  }

  std::vector<Slot> slots_;  // open addressing; the size is a power of two
  size_t used_ = 0;
};

}  // namespace detail

/// `c` as a T (its own class, a base or an interface it implements), or nullptr; what
/// dynamic_cast gives, with the answer for each concrete class kept after its first cast.
template <class T, class C>
T* ComponentCast(C* c) {
  static_assert(std::is_base_of_v<Component, std::remove_const_t<C>>);
  if constexpr (std::is_base_of_v<T, C>) {
    return c;
  } else {
    // One table per target type; the game runs on one thread.
    static detail::CastAnswers answers;
    const std::type_info* type = &typeid(*c);
    switch (answers.Find(type)) {
      case detail::CastAnswers::Answer::No:
        return nullptr;
      case detail::CastAnswers::Answer::Yes:
        if constexpr (std::is_base_of_v<C, T>) {
          return static_cast<T*>(c);
        } else {
          return dynamic_cast<T*>(c);
        }
      case detail::CastAnswers::Answer::Unknown:
        break;
    }
    T* t = dynamic_cast<T*>(c);
    answers.Store(type, t != nullptr);
    return t;
  }
}

}  // namespace engine
