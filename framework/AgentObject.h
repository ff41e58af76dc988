#pragma once
// Bases of the framework's single-instance service components.

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "framework/ServiceContainer.h"

namespace Zell {

// Refuses to destroy the service container; otherwise destroys `obj` after `delay` seconds.
void DestroyServiceObject(eng::Object* obj, float delay = 0);

// T is the derived component. One live instance, `agent`, created on first use on the service
// container; a second T that wakes removes itself (the component only).
template <class T>
class AgentObject : public eng::Component {
 public:
  static inline eng::Handle<T> agent;

  static void CheckAgent() {
    if (!agent) ServiceContainer::AddComponent<T>();
  }
  // From the template at `path`, copied onto the root. False (logged) when there is no such template.
  static bool CheckAgent(std::string_view path) { return checkFromTemplate(path, false, false); }
  static bool CheckUIAgent(std::string_view path, bool add_beginning = false) {
    return checkFromTemplate(path, true, add_beginning);
  }
  static void Destroy(eng::Object* obj, float delay = 0) { DestroyServiceObject(obj, delay); }

  bool isAgent() const { return agent.get() == static_cast<const T*>(this); }

 protected:
  // Derived classes that override awake() call this first and return when it is false.
  bool claimAgent() {
    if (agent && !isAgent()) {
      eng::GameObject::destroy(this);
      return false;
    }
    agent = static_cast<T*>(this);
    return true;
  }
  void awake() override { claimAgent(); }

 private:
  static bool checkFromTemplate(std::string_view path, bool ui, bool add_beginning) {
    if (agent) return true;
    eng::TemplateRef tmpl = eng::Resources::loadTemplate(path);
    if (!tmpl) {
      eng::log::error(std::string(T::kQualifiedName) + ": Prefab not found to path " + std::string(path));
      return false;
    }
    if (ui) ServiceContainer::SpawnUI(*tmpl, add_beginning);
    else ServiceContainer::Spawn(*tmpl);
    return static_cast<bool>(agent);
  }
};

// The singleton base of the publisher bridge: a second T destroys its whole object.
template <class T>
class Singleton_s : public eng::Component {
 public:
  static inline eng::Handle<T> _instance;

  static T* ins() {
    if (!_instance) {
      eng::log::error("对象为空  '" + std::string(T::kTypeName) + "' ");
      eng::GameObject* go = eng::GameObject::create("AD");
      go->addComponent<T>();
    }
    return _instance.get();
  }

 protected:
  bool claimInstance() {
    if (_instance && _instance.get() != static_cast<T*>(this)) {
      eng::GameObject::destroy(gameObject());
      return false;
    }
    _instance = static_cast<T*>(this);
    return true;
  }
  void awake() override { claimInstance(); }
};

}  // namespace Zell
