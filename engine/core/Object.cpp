/*
 * Gives every Object a table slot on construction and returns it on destruction, with the slots
 * and free list shared by all objects.
 */
#include "engine/core/Object.h"

namespace eng {

Object::Object() : id_(ObjectTable::add(this)) {}
Object::~Object() { ObjectTable::remove(id_); }

std::vector<ObjectTable::Slot>& ObjectTable::slots() {
  static std::vector<Slot> s(1);  // slot 0 stays unused
  return s;
}

std::vector<std::uint32_t>& ObjectTable::freeList() {
  static std::vector<std::uint32_t> f;
  return f;
}

ObjectId ObjectTable::add(Object* object) {
  auto& s = slots();
  auto& f = freeList();
  std::uint32_t index;
  if (!f.empty()) {
    index = f.back();
    f.pop_back();
  } else {
    index = static_cast<std::uint32_t>(s.size());
    s.emplace_back();
  }
  s[index].object = object;
  return {index, s[index].generation};
}

void ObjectTable::remove(ObjectId id) {
  auto& s = slots();
  // A stale id must not clear the slot's newer owner or free the slot twice.
  if (id.index == 0 || id.index >= s.size() || s[id.index].generation != id.generation) return;
  s[id.index].object = nullptr;
  // Outdated ids stop matching here; wrapping past 0xFFFFFFFF skips 0, the null generation.
  if (++s[id.index].generation == 0) s[id.index].generation = 1;
  freeList().push_back(id.index);
}

std::size_t ObjectTable::liveCount() { return slots().size() - 1 - freeList().size(); }

}  // namespace eng
