/*
 * Implements the object tree of a scene: placement, ownership, activation, lookup, copying and
 * removal. A parent owns its children and a scene owns its roots, so moving an object means moving
 * its unique_ptr between lists and then bringing the scene pointer, the cached transforms and the
 * activation of its subtree in line. World matrices are computed on demand and marked stale down
 * the tree when something above them changes. World is told when components are attached, when
 * activation changes and when a copied tree is ready to wake.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace eng {

// ---------------------------------------------------------------- Transform

namespace {
// Shared by the transforms, so each change gets a number not used before.
std::uint64_t g_transform_version = 1;
}

Transform* Transform::parent() const {
  GameObject* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

// Reading the matrix clears dirty_ but leaves version_, so a caller that kept a version can still
// tell that the object or something above it has moved.
void Transform::markDirty() {
  version_ = ++g_transform_version;
  if (dirty_) {
    // Descendants of a dirty node are dirty already; still bump their versions.
    for (std::size_t i = 0; i < owner_.childCount(); ++i) owner_.child(i)->transform().markDirty();
    return;
  }
  dirty_ = true;
  for (std::size_t i = 0; i < owner_.childCount(); ++i) owner_.child(i)->transform().markDirty();
}

std::uint64_t Transform::version() const { return version_; }

void Transform::setLocalPosition(Vec3 p) {
  local_position_ = p;
  markDirty();
}
void Transform::setLocalEulerAngles(Vec3 e) {
  local_euler_ = e;
  markDirty();
}
void Transform::setLocalScale(Vec3 s) {
  local_scale_ = s;
  markDirty();
}

// Climbs to the nearest clean ancestor and caches on the way back, so a clean node has clean
// ancestors; markDirty() relies on this. The parent's matrix stands on the left: under an
// unrotated, unscaled parent at x = 10, a local x of 1 becomes 11.
const Affine& Transform::localToWorld() const {
  if (dirty_) {
    Affine local = Affine::trs(local_position_, localRotation(), local_scale_);
    if (Transform* p = parent()) world_ = p->localToWorld() * local;
    else world_ = local;
    dirty_ = false;
  }
  return world_;
}

void Transform::setPosition(Vec3 world) {
  if (Transform* p = parent()) setLocalPosition(p->worldToLocal().apply(world));
  else setLocalPosition(world);
}

Quat Transform::rotation() const {
  // Multiplied up the chain rather than taken from the matrix, which has scale mixed in.
  if (Transform* p = parent()) return p->rotation() * localRotation();
  return localRotation();
}

void Transform::setRotation(Quat world) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  if (Transform* p = parent()) setLocalRotation(p->rotation().inverse() * world);
  else setLocalRotation(world);
}

// Multiplies axis by axis and ignores rotation: (2,2,2) under (0.5,1,1) gives (1,2,2). With
// rotated parents of uneven scale this is an approximation.
Vec3 Transform::lossyScale() const {
  Vec3 s = local_scale_;
  for (Transform* p = parent(); p; p = p->parent()) s = s.scaled(p->local_scale_);
  return s;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), transform_(*this), scene_(scene) {}

GameObject::~GameObject() {
  // Children and components go with the object; their slots are freed by their destructors.
  components_.clear();
  // Comes after the object's own components, so those are destroyed while the children still
  // exist.
  children_.clear();
}

GameObject* GameObject::create(std::string name) {
  Scene& scene = World::active();
  auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), &scene));
  GameObject* go = owned.get();
  // Set directly, without World::activeChanged(): a new object has no components to notify.
  go->active_in_hierarchy_ = true;
  scene.roots_.push_back(std::move(owned));
  return go;
}

void GameObject::attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The owner and the list entry are in place before World hears of the component, so whatever
  // runs from there can already reach the object.
  c->owner_ = this;
  components_.push_back(std::move(component));
  World::componentAttached(*c);
}

Component* GameObject::addComponent(std::string_view type_name) {
  const TypeInfo* info = ComponentRegistry::find(type_name);
  if (!info || !info->create) {
    log::error("GameObject: unknown component type \"" + std::string(type_name) + "\" on " + path());
    return nullptr;
  }
  return info->create(*this);
}

// Matches the component's actual type or one of its registered bases and returns the first in
// order of attachment. Components that are no longer alive or not registered are passed over.
Component* GameObject::getComponent(std::string_view type_name) const {
  for (auto& c : components_) {
    if (!c->alive()) continue;
    const TypeInfo* info = ComponentRegistry::find(std::type_index(typeid(*c)));
    if (!info) continue;
    if (info->name == type_name) return c.get();
    for (auto& base : info->bases)
      if (base == type_name) return c.get();
  }
  return nullptr;
}

void GameObject::setActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  // Under an inactive parent just the object's own flag changes; it takes effect when the parent
  // becomes active.
  updateActiveInHierarchy(parent_ ? parent_->active_in_hierarchy_ : true);
}

void GameObject::updateActiveInHierarchy(bool parent_active) {
  bool now = parent_active && active_self_ && !constructing_;
  // Nothing changed here, so nothing below needs updating either. An object under construction
  // counts as inactive.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  World::activeChanged(*this, now);
  // A component may have changed the activation while it woke (a panel that hides itself).
  const bool current = active_in_hierarchy_;
  // Walked by index with the size read anew each time, because woken components may add children
  // and reallocate the list.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->updateActiveInHierarchy(current);
}

int GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void GameObject::setSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  int current = siblingIndex();
  if (current < 0) return;
  // The index is the place after the move: in [A, B, C, D], moving A to 2 gives [B, C, A, D].
  // Values out of range go to the nearest end.
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (index == current) return;
  auto owned = std::move(list[static_cast<std::size_t>(current)]);
  list.erase(list.begin() + current);
  list.insert(list.begin() + index, std::move(owned));
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

void GameObject::setSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& ch : children_) ch->setSceneRecursive(scene);
}

void GameObject::setParent(GameObject* new_parent, bool keep_world) {
  if (new_parent == parent_) return;
  // A cycle would cut the branch off from its scene and send path() and localToWorld() into
  // endless recursion.
  if (new_parent == this || (new_parent && new_parent->isChildOf(this))) {
    log::error("GameObject: cannot make " + path() + " a child of its own descendant");
    return;
  }
  // Read before the move, since these values depend on the old parent.
  Vec3 world_pos = transform_.position();
  Quat world_rot = transform_.rotation();
  Vec3 world_scale = transform_.lossyScale();

  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  if (it == from.end()) return;
  // Ownership is taken out first, or erase() would delete the object.
  auto owned = std::move(*it);
  from.erase(it);
  parent_ = new_parent;
  if (new_parent) {
    new_parent->children_.push_back(std::move(owned));
    // The new parent may belong to another scene. An object that becomes a root stays in the scene
    // it was in.
    setSceneRecursive(new_parent->scene_);
  } else {
    scene_->roots_.push_back(std::move(owned));
  }
  // Needed without keep_world too: the local values are the same, but the world matrix now hangs
  // on another parent.
  transform_.markDirty();
  if (keep_world) {
    transform_.setPosition(world_pos);
    transform_.setRotation(world_rot);
    Vec3 ps = new_parent ? new_parent->transform().lossyScale() : Vec3{1, 1, 1};
    // A world scale of 2 under a parent scale of 4 gives a local 0.5. For a parent scale close to
    // zero the world value is kept instead of dividing.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    transform_.setLocalScale({div(world_scale.x, ps.x), div(world_scale.y, ps.y), div(world_scale.z, ps.z)});
  }
  // Comes last, so components that wake or sleep because of the move see the final placement.
  updateActiveInHierarchy(new_parent ? new_parent->active_in_hierarchy_ : true);
}

// Follows one name per level, as in "Panel/Button", and finds inactive objects too. Of several
// living children with the same name the first is followed, with no way back to the others.
GameObject* GameObject::find(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty() && node) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto& ch : node->children_)
      if (ch->alive() && ch->name_ == part) {
        next = ch.get();
        break;
      }
    node = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path leaves node at this object, which is reported as not found.
  return const_cast<GameObject*>(node == this ? nullptr : node);
}

// Depth first: the whole branch of one child is searched before its next sibling.
GameObject* GameObject::findDeep(std::string_view name) const {
  for (auto& ch : children_) {
    if (!ch->alive()) continue;
    if (ch->name_ == name) return ch.get();
    if (GameObject* g = ch->findDeep(name)) return g;
  }
  return nullptr;
}

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

namespace {
// Tries the active scene before the persistent one, in tree order, and skips the whole branch
// under an inactive object.
template <class Fn>
GameObject* searchScenes(Fn&& match) {
  for (Scene* scene : {&World::active(), &World::persistent()}) {
    std::vector<GameObject*> stack;
    // Pushed in reverse, so the first root is popped first. Testing before the decrement keeps the
    // unsigned index from wrapping below 0.
    for (std::size_t i = scene->rootCount(); i-- > 0;) stack.push_back(scene->root(i));
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (!g->alive() || !g->activeInHierarchy()) continue;
      if (match(*g)) return g;
      for (std::size_t i = g->childCount(); i-- > 0;) stack.push_back(g->child(i));
    }
  }
  return nullptr;
}
}  // namespace

GameObject* GameObject::findByName(std::string_view name) {
  return searchScenes([&](GameObject& g) { return g.name() == name; });
}

// A path with a slash also finds inactive objects, while a bare name goes through findByName() and
// finds active ones. If one root lacks the rest of the path, other roots of the same name are
// tried.
GameObject* GameObject::findByPath(std::string_view path) {
  auto slash = path.find('/');
  if (slash == std::string_view::npos) return findByName(path);
  std::string_view root = path.substr(0, slash);
  for (Scene* scene : {&World::active(), &World::persistent()}) {
    for (std::size_t i = 0; i < scene->rootCount(); ++i) {
      GameObject* r = scene->root(i);
      if (r->alive() && r->name() == root)
        if (GameObject* g = r->find(path.substr(slash + 1))) return g;
    }
  }
  return nullptr;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
  return searchScenes([&](GameObject& g) { return g.tag() == tag; });
}

std::vector<GameObject*> GameObject::findAllWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  searchScenes([&](GameObject& g) {
    if (g.tag() == tag) out.push_back(&g);
    // Refusing each match keeps the search going through both scenes.
    return false;
  });
  return out;
}

namespace {
// Copies the tree under construction; records original → copy for every object.
GameObject* copyTree(const GameObject& original, GameObject* parent, std::vector<std::pair<ObjectId, Object*>>& map,
                     const std::function<GameObject*(std::string, GameObject*)>& make) {
  GameObject* copy = make(original.name(), parent);
  copy->setTag(original.tag());
  copy->setLayer(original.layer());
  // The copy is still under construction, so this takes over the flag without making the copy
  // active.
  copy->setActive(original.activeSelf());
  copy->transform().setLocalPosition(original.transform().localPosition());
  copy->transform().setLocalEulerAngles(original.transform().localEulerAngles());
  copy->transform().setLocalScale(original.transform().localScale());
  map.emplace_back(original.objectId(), copy);
  for (auto& c : original.components()) {
    if (!c->alive()) continue;
    const TypeInfo* info = ComponentRegistry::find(std::type_index(typeid(*c)));
    if (!info || !info->copy) {
      log::warning("GameObject: a " + std::string(c->typeName()) + " cannot be copied; the copy of " +
                   original.path() + " goes without it");
      continue;
    }
    Component* cc = info->copy(*c, *copy);
    map.emplace_back(c->objectId(), cc);
  }
  for (std::size_t i = 0; i < original.childCount(); ++i) {
    if (original.child(i)->alive()) copyTree(*original.child(i), copy, map, make);
  }
  return copy;
}
}  // namespace

// Works in three passes: copy the tree, redirect references inside it to the copies, then wake it.
// Parts still under construction stay inactive until then, so no component starts with references
// into the original.
GameObject* GameObject::instantiate(const GameObject& original, GameObject* parent, bool keep_world) {
  std::vector<std::pair<ObjectId, Object*>> map;
  Scene* scene = parent ? parent->scene_ : &World::active();
  auto make = [scene](std::string name, GameObject* p) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene));
    GameObject* g = owned.get();
    g->constructing_ = true;
    g->parent_ = p;
    if (p) p->children_.push_back(std::move(owned));
    else scene->roots_.push_back(std::move(owned));
    return g;
  };
  GameObject* root = copyTree(original, parent, map, make);
  root->setName(original.name() + "(Clone)");
  if (keep_world) {
    root->transform().setPosition(original.transform().position());
    root->transform().setRotation(original.transform().rotation());
  }
  CopyMap lookup = [&map](ObjectId id) -> Object* {
    for (auto& [from, to] : map)
      if (from == id) return to;
    // A null result means the id lies outside the copied tree; the field's remap function decides
    // what to do with it.
    return nullptr;
  };
  // Has to wait for the complete map, because a component may refer to an object that was copied
  // after it.
  for (auto& [from, to] : map) {
    auto* c = dynamic_cast<Component*>(to);
    if (!c) continue;
    const TypeInfo* info = ComponentRegistry::find(std::type_index(typeid(*c)));
    // The fields of registered bases are included, or references declared in a base class would
    // still point into the original.
    std::vector<const TypeInfo*> chain{info};
    for (auto& b : info->bases)
      if (auto* bi = ComponentRegistry::find(b)) chain.push_back(bi);
    for (auto* ti : chain)
      for (auto& f : ti->fields)
        if (f.remap) f.remap(*c, lookup);
  }
  World::wakeTree(*root);
  return root;
}

void GameObject::destroy(Object* target, float delay) {
  if (!target) return;
  // The delay counts in game time, and a negative one is treated as 0.
  World::destroyLater(target, Time::time() + std::max(0.0f, delay));
}

void GameObject::destroyImmediate(Object* target) {
  if (target) World::destroyNow(target);
}

void GameObject::dontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // A child is owned by its parent and would go with it, so the request is refused with a warning.
  if (object->parent_) {
    log::warning("GameObject: only root objects survive scene loads; " + object->path() + " is not a root");
    return;
  }
  Scene* from = object->scene_;
  Scene& to = World::persistent();
  // Already persistent, so a repeated call changes nothing.
  if (from == &to) return;
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [object](auto& p) { return p.get() == object; });
  if (it == from->roots_.end()) return;
  auto owned = std::move(*it);
  from->roots_.erase(it);
  to.roots_.push_back(std::move(owned));
  // The descendants carry scene pointers of their own, which have to follow the move.
  object->setSceneRecursive(&to);
}

}  // namespace eng
