#pragma once
// Behaviour components. The engine calls, in this order over a component's life:
//   awake      once, when its object is first active in the hierarchy (or at once when added to one)
//   onEnable   after awake, and each time it becomes enabled and active again
//   start      once, at the start of the first frame after it was first enabled, before its first update
//   fixedUpdate / update / lateUpdate   every fixed step / frame while enabled and active
//   onDisable  when disabled, deactivated or before destruction
//   onDestroy  once, when destroyed (only if it woke)
// A component also hosts timed sequences and named delayed calls; both end with it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {

class Component;

// Identifies one running sequence on one host; empty when default-constructed.
struct SequenceHandle {
  Handle<Component> host;
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Component : public Object {
 public:
  Component() = default;
  // Copies the editor state (enabled flag and the derived type's fields), not the running state.
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
  ~Component() override;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const { return owner_->transform(); }
  const std::string& name() const { return owner_->name(); }
  // The registered type name ("SpriteRenderer", "hp_g1_s1"); "Component" for unregistered types.
  std::string_view typeName() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy() && alive(); }
  bool hasAwoken() const { return awoken_; }
  bool hasStarted() const { return started_; }

  template <class T>
  T* getComponent() const { return owner_->getComponent<T>(); }

  // Timed sequences (stop when the object is deactivated or the component destroyed).
  SequenceHandle startSequence(Routine routine, std::string name = {});
  void stopSequence(const SequenceHandle& handle);
  void stopSequence(std::string_view name);  // every sequence started under this name
  void stopAllSequences();
  bool isSequenceRunning(std::string_view name) const;
  bool isSequenceRunning(const SequenceHandle& handle) const;
  std::size_t runningSequenceCount() const;

  // Named delayed calls in game time. Each scheduled call runs once; a name may be scheduled many times.
  void invoke(std::string name, double delay, std::function<void()> action);
  // First after `delay`, then every `period` (0: every frame).
  void invokeRepeating(std::string name, double delay, double period, std::function<void()> action);
  void cancelInvoke(std::string_view name);
  void cancelAllInvokes();
  bool isInvoking(std::string_view name) const;
  bool isInvoking() const;

 protected:
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class World;
  friend class GameObject;
  friend struct Lifecycle;
  friend class SceneFileLoader;

  struct Sequence {
    std::uint64_t id;
    std::string name;
    Routine routine;
    bool stopped = false;
  };
  struct DelayedCall {
    std::uint64_t id;
    std::string name;
    double due;
    double period;  // < 0: once
    std::function<void()> action;
    bool cancelled = false;
    std::uint64_t last_frame = 0;
  };
  void tickSequences(bool end_of_frame);
  void ensureScheduled();

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabled_called_ = false;  // onEnable called without a matching onDisable
  bool scheduled_ = false;       // listed in the world's scheduler
  int ticking_ = 0;
  int behaviour_index_ = -1;  // slot in the world's list of enabled components
  std::vector<std::unique_ptr<Sequence>> sequences_;
  std::vector<DelayedCall> invokes_;
};

}  // namespace eng
