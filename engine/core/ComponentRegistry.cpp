/*
 * Keeps one process-wide table of component types and looks up types, fields and methods in it.
 * emplace adds an entry holding just name and type, and its caller fills in the rest. Bases are
 * stored as names and looked up during each search, so a base may be registered after the types
 * that inherit from it.
 */
#include "engine/core/ComponentRegistry.h"

#include <cstdio>
#include <map>

#include "engine/core/Log.h"

namespace eng {

namespace {
// types owns the entries, each allocated on its own, so the pointers in both maps stay good as the
// vector grows.
struct Registry {
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::map<std::string, TypeInfo*, std::less<>> by_name;
  std::map<std::type_index, TypeInfo*> by_type;
};
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

TypeInfo& ComponentRegistry::emplace(const std::string& name, std::type_index type) {
  Registry& r = registry();
  if (auto it = r.by_name.find(name); it != r.by_name.end()) {
    // A second registration under one name is a programming error; keep the first.
    std::fprintf(stderr, "ComponentRegistry: \"%s\" registered twice\n", name.c_str());
    // The caller still writes fields and methods into what it gets, so it receives a scratch entry
    // that neither map knows, emptied at each duplicate.
    static TypeInfo discard;
    discard = TypeInfo{};
    return discard;
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = type;
  TypeInfo* raw = info.get();
  r.types.push_back(std::move(info));
  r.by_name[name] = raw;
  r.by_type[type] = raw;
  return *raw;
}

const TypeInfo* ComponentRegistry::find(std::string_view name) {
  auto& r = registry();
  auto it = r.by_name.find(name);
  return it == r.by_name.end() ? nullptr : it->second;
}

const TypeInfo* ComponentRegistry::find(std::type_index type) {
  auto& r = registry();
  auto it = r.by_type.find(type);
  return it == r.by_type.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> ComponentRegistry::all() {
  std::vector<const TypeInfo*> out;
  for (auto& t : registry().types) out.push_back(t.get());
  return out;
}

const FieldInfo* TypeInfo::findField(std::string_view field_name) const {
  for (auto& f : fields)
    if (f.name == field_name) return &f;
  // Own fields win over inherited ones; bases are searched in listed order, each with its own
  // bases, and unregistered names are skipped.
  for (auto& b : bases)
    if (const TypeInfo* base = ComponentRegistry::find(b); base && base != this)
      if (const FieldInfo* f = base->findField(field_name)) return f;
  return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view method_name) const {
  for (auto& m : methods)
    if (m.name == method_name) return &m;
  for (auto& b : bases)
    if (const TypeInfo* base = ComponentRegistry::find(b); base && base != this)
      if (const MethodInfo* m = base->findMethod(method_name)) return m;
  return nullptr;
}

bool ComponentRegistry::call(Component& component, std::string_view method, const nlohmann::json& argument) {
  const TypeInfo* info = find(std::type_index(typeid(component)));
  const MethodInfo* m = info ? info->findMethod(method) : nullptr;
  if (!m) return false;
  // A method without a parameter ignores the argument.
  if (m->call) m->call(component);
  else if (m->call_with) m->call_with(component, argument);
  return true;
}

}  // namespace eng
