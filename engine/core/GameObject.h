#pragma once
// Scene objects: name, tag, layer, activation, ordered children, a transform and components.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class Component;
class GameObject;
class Scene;

// Local placement relative to the parent; world values are derived (and cached).
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const;

  Vec3 localPosition() const { return local_position_; }
  void setLocalPosition(Vec3 p);
  Vec3 localEulerAngles() const { return local_euler_; }
  void setLocalEulerAngles(Vec3 e);
  Quat localRotation() const { return Quat::fromEuler(local_euler_); }
  void setLocalRotation(Quat q) { setLocalEulerAngles(q.toEuler()); }
  Vec3 localScale() const { return local_scale_; }
  void setLocalScale(Vec3 s);

  Vec3 position() const { return localToWorld().t; }
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().toEuler(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::fromEuler(e)); }
  // Scale as seen in the world (product along the parent chain; exact when rotations are about z only).
  Vec3 lossyScale() const;

  const Affine& localToWorld() const;
  Affine worldToLocal() const { return localToWorld().inverse(); }
  Vec3 transformPoint(Vec3 local) const { return localToWorld().apply(local); }
  Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocal().apply(world); }

  // Bumped on every change of this transform or any ancestor: cheap change detection for renderers.
  std::uint64_t version() const;

 private:
  friend class GameObject;
  void markDirty();
  GameObject& owner_;
  Vec3 local_position_{};
  Vec3 local_euler_{};
  Vec3 local_scale_{1, 1, 1};
  mutable Affine world_{};
  mutable bool dirty_ = true;
  std::uint64_t version_ = 1;
};

class GameObject final : public Object {
 public:
  // A new root object in the active scene.
  static GameObject* create(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  int siblingIndex() const;
  void setSiblingIndex(int index);
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling() { setSiblingIndex(1 << 30); }
  // nullptr makes it a root of its scene. With keep_world the world placement stays the same.
  void setParent(GameObject* new_parent, bool keep_world = true);
  bool isChildOf(const GameObject* ancestor) const;
  // A descendant by path "a/b/c" relative to this object (direct child names at each step).
  GameObject* find(std::string_view path) const;
  // The first descendant (depth first) with this name.
  GameObject* findDeep(std::string_view name) const;
  // "Root/child/grandchild".
  std::string path() const;
  Scene* scene() const { return scene_; }

  // Components.
  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  // By registered type name; nullptr (and an error logged) for an unknown name.
  Component* addComponent(std::string_view type_name);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) out.push_back(t);
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->getComponentInChildren<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool include_inactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, include_inactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (T* t = g->getComponent<T>()) return t;
    return nullptr;
  }
  Component* getComponent(std::string_view type_name) const;

  // Queries over every loaded scene (including the objects that survive loads). Active objects only.
  static GameObject* findByName(std::string_view name);
  // "Root/child" from a root object, or a plain name.
  static GameObject* findByPath(std::string_view path);
  static GameObject* findWithTag(std::string_view tag);
  static std::vector<GameObject*> findAllWithTag(std::string_view tag);

  // A copy of a live object; the copy's name gets the suffix "(Clone)".
  static GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr, bool keep_world = false);
  // Destroys an object or a component: at the end of this frame (delay 0) or after `delay` game seconds.
  static void destroy(Object* target, float delay = 0);
  // Destroys at once; handles read as absent right away.
  static void destroyImmediate(Object* target);
  // Keeps a root object (and its children) across single scene loads.
  static void dontDestroyOnLoad(GameObject* object);

 private:
  friend class World;
  friend struct Lifecycle;
  friend class Scene;
  friend class Transform;
  friend class SceneFileLoader;
  friend class Engine;
  GameObject(std::string name, Scene* scene);
  void attach(std::unique_ptr<Component> component);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_) return;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto& ch : children_) ch->collectInChildren<T>(out, include_inactive);
  }
  void updateActiveInHierarchy(bool parent_active);
  void setSceneRecursive(Scene* scene);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool constructing_ = false;  // created by a file loader: wakes only when the whole tree is ready
  Transform transform_;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace eng
