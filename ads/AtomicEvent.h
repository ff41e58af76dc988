#pragma once
// A multicast callback list whose subscriptions are lock-free: adding or removing a handler builds
// the new list and publishes it with a compare-and-swap, retrying from the newer list until the swap
// succeeds. Raising the event calls the handlers of the list published at that moment, so a handler
// may add or remove handlers (itself included) while it runs.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"

namespace Zell::ADS {

template <class... Args>
class AtomicEvent {
 public:
  using Handler = std::function<void(Args...)>;

  AtomicEvent() = default;
  AtomicEvent(const AtomicEvent&) = delete;
  AtomicEvent& operator=(const AtomicEvent&) = delete;

  eng::EventToken add(Handler handler) {
    const eng::EventToken token = next_token_.fetch_add(1) + 1;
    auto shared = std::make_shared<const Handler>(std::move(handler));
    std::shared_ptr<const List> current = list_.load();
    for (;;) {
      auto next = std::make_shared<List>(current ? *current : List{});
      next->push_back({token, shared});
      if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return token;
    }
  }

  bool remove(eng::EventToken token) {
    std::shared_ptr<const List> current = list_.load();
    for (;;) {
      if (!current) return false;
      auto next = std::make_shared<List>();
      bool found = false;
      for (auto& e : *current) {
        if (e.token == token) found = true;
        else next->push_back(e);
      }
      if (!found) return false;
      if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return true;
    }
  }

  void clear() { list_.store(nullptr); }
  bool empty() const {
    auto l = list_.load();
    return !l || l->empty();
  }
  std::size_t size() const {
    auto l = list_.load();
    return l ? l->size() : 0;
  }

  void invoke(Args... args) const {
    auto snapshot = list_.load();
    if (!snapshot) return;
    for (auto& e : *snapshot) (*e.handler)(args...);
  }

 private:
  struct Entry {
    eng::EventToken token;
    std::shared_ptr<const Handler> handler;
  };
  using List = std::vector<Entry>;
  std::atomic<std::shared_ptr<const List>> list_;
  std::atomic<eng::EventToken> next_token_{0};
};

}  // namespace Zell::ADS
