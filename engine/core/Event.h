#pragma once
// Multicast callback lists. Handlers are called over a snapshot, so a handler may add or remove
// handlers (itself included) while the event is being delivered.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

using EventToken = unsigned long long;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken add(Handler handler) {
    EventToken token = ++last_token_;
    handlers_.push_back({token, std::make_shared<Handler>(std::move(handler))});
    return token;
  }
  EventToken operator+=(Handler handler) { return add(std::move(handler)); }
  bool remove(EventToken token) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (it->first == token) {
        handlers_.erase(it);
        return true;
      }
    }
    return false;
  }
  void clear() { handlers_.clear(); }
  bool empty() const { return handlers_.empty(); }
  std::size_t size() const { return handlers_.size(); }

  void invoke(Args... args) const {
    auto snapshot = handlers_;
    for (auto& [token, handler] : snapshot) (*handler)(args...);
  }
  void operator()(Args... args) const { invoke(args...); }

 private:
  std::vector<std::pair<EventToken, std::shared_ptr<Handler>>> handlers_;
  EventToken last_token_ = 0;
};

}  // namespace eng
