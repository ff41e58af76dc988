#pragma once
// Every scene object and component is an Object with an id of (slot index, generation).
// A Handle<T> holds only the id, so it reads as absent as soon as the object is destroyed,
// however long game code keeps it (static instances, spawned lists, tween targets).

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <string>
#include <vector>

namespace eng {

struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 is never issued: a default id is null
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr explicit operator bool() const { return generation != 0; }
};

class Object {
 public:
  Object();
  virtual ~Object();
  // A copy is a new object with an id of its own.
  Object(const Object&) : Object() {}
  Object& operator=(const Object&) = delete;

  ObjectId objectId() const { return id_; }
  // True between creation and the moment the object is destroyed (or marked for destruction).
  bool alive() const { return !destroying_; }
  bool destroying() const { return destroying_; }

 protected:
  friend class World;
  void markDestroying() { destroying_ = true; }

 private:
  ObjectId id_;
  bool destroying_ = false;
};

// The table of live objects. Freed slots get a new generation when reused.
class ObjectTable {
 public:
  static ObjectId add(Object* object);
  static void remove(ObjectId id);
  static Object* get(ObjectId id) {
    if (id.index >= slots().size()) return nullptr;
    const Slot& s = slots()[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  static std::size_t liveCount();

 private:
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  static std::vector<Slot>& slots();
  static std::vector<std::uint32_t>& freeList();
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) : id_(object ? object->objectId() : ObjectId{}) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Handle(const Handle<U>& other) : id_(other.id()) {}

  // The object, or nullptr once it has been destroyed or is being destroyed.
  T* get() const {
    Object* o = ObjectTable::get(id_);
    if (!o || o->destroying()) return nullptr;
    return static_cast<T*>(o);
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }
  bool operator==(const T* o) const { return get() == o; }
  ObjectId id() const { return id_; }
  void reset() { id_ = {}; }

 private:
  ObjectId id_;
};

}  // namespace eng
