#pragma once
// Every component type registers its name, its editor fields and its callable methods, so that
// scene files can create it and set its fields, and animation events and UI bindings can call it.
//
//   FB_COMPONENT(Lamp, "Lamp") {
//     r.field("speed", &Lamp::speed).field("target", &Lamp::target).method("Blink", &Lamp::Blink);
//   }

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/JsonNumber.h"
#include "engine/core/Macros.h"
#include "engine/core/Math.h"

namespace eng {

class LoadContext;
class Template;

// Reads one JSON value into a field. Specialise for further types (sprites, clips, ...).
template <class F, class Enable = void>
struct FieldCodec;

// Maps an object of a copied tree to its copy (nullptr for objects outside the tree).
using CopyMap = std::function<Object*(ObjectId original)>;

struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const nlohmann::json&, LoadContext&)> read;
  // Reference fields point a copy at the copies of the objects they referred to.
  std::function<void(Component&, const CopyMap&)> remap;
};

template <class F>
struct IsHandle : std::false_type {};
template <class X>
struct IsHandle<Handle<X>> : std::true_type {
  using Target = X;
};

struct MethodInfo {
  std::string name;
  std::function<void(Component&)> call;                              // no argument
  std::function<void(Component&, const nlohmann::json&)> call_with;  // one argument (number, text, flag)
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<Component*(GameObject&)> create;
  std::function<Component*(const Component&, GameObject&)> copy;  // empty for types that cannot be copied
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<std::string> bases;  // registered names whose fields and methods this type inherits

  const FieldInfo* findField(std::string_view field_name) const;
  const MethodInfo* findMethod(std::string_view method_name) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class C, class F>
  TypeBuilder& field(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo info{std::move(name),
                   [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                     return FieldCodec<F>::read(j, static_cast<T&>(c).*member, ctx);
                   },
                   nullptr};
    if constexpr (IsHandle<F>::value) {
      info.remap = [member](Component& c, const CopyMap& map) { remapHandle(static_cast<T&>(c).*member, map); };
    } else if constexpr (requires { typename F::value_type; } && !std::is_same_v<F, std::string>) {
      if constexpr (IsHandle<typename F::value_type>::value) {
        info.remap = [member](Component& c, const CopyMap& map) {
          for (auto& h : static_cast<T&>(c).*member) remapHandle(h, map);
        };
      }
    }
    info_.fields.push_back(std::move(info));
    return *this;
  }
  template <class C>
  TypeBuilder& method(std::string name, void (C::*fn)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_.methods.push_back({std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); }, nullptr});
    return *this;
  }
  template <class C, class A>
  TypeBuilder& method(std::string name, void (C::*fn)(A)) {
    static_assert(std::is_base_of_v<C, T>);
    using Arg = std::remove_cvref_t<A>;
    info_.methods.push_back({std::move(name), nullptr, [fn](Component& c, const nlohmann::json& j) {
                               Arg value{};
                               if (!j.is_null()) {
                                 try {
                                   value = j.get<Arg>();
                                 } catch (const nlohmann::json::exception&) {
                                 }
                               }
                               (static_cast<T&>(c).*fn)(value);
                             }});
    return *this;
  }
  // Fields and methods registered for a base type under this name.
  TypeBuilder& inherit(std::string base_name) {
    info_.bases.push_back(std::move(base_name));
    return *this;
  }

 private:
  template <class X>
  static void remapHandle(Handle<X>& h, const CopyMap& map) {
    if (Object* o = map(h.id())) h = static_cast<X*>(o);
  }
  TypeInfo& info_;
};

class ComponentRegistry {
 public:
  template <class T>
  static bool registerType(std::string name, void (*describe)(TypeBuilder<T>&)) {
    TypeInfo& info = emplace(name, typeid(T));
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      info.create = [](GameObject& go) -> Component* { return go.addComponent<T>(); };
    }
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>) {
      info.copy = [](const Component& src, GameObject& go) -> Component* {
        return go.addComponent<T>(static_cast<const T&>(src));
      };
    }
    TypeBuilder<T> builder(info);
    if (describe) describe(builder);
    return true;
  }
  static const TypeInfo* find(std::string_view name);
  static const TypeInfo* find(std::type_index type);
  static std::vector<const TypeInfo*> all();
  // Calls a registered method by name on a component (its own type's or an inherited one).
  // False when the method is unknown.
  static bool call(Component& component, std::string_view method, const nlohmann::json& argument = nullptr);

 private:
  static TypeInfo& emplace(const std::string& name, std::type_index type);
};

#define FB_COMPONENT_IMPL(Type, Name, Id)                                                         \
  static void FB_CONCAT(fb_describe_, Id)(::eng::TypeBuilder<Type>&);                             \
  [[maybe_unused]] static const bool FB_CONCAT(fb_registered_, Id) =                              \
      ::eng::ComponentRegistry::registerType<Type>(Name, &FB_CONCAT(fb_describe_, Id));           \
  static void FB_CONCAT(fb_describe_, Id)([[maybe_unused]] ::eng::TypeBuilder<Type> & r)
#define FB_COMPONENT(Type, Name) FB_COMPONENT_IMPL(Type, Name, __COUNTER__)

// ---- enumerations by name ----
// Specialise with FB_ENUM_NAMES(MyEnum, {MyEnum::A, "A"}, {MyEnum::B, "B"}).
template <class E>
struct EnumNames;

#define FB_ENUM_NAMES(E, ...)                                                    \
  template <>                                                                   \
  struct eng::EnumNames<E> {                                                    \
    static std::span<const std::pair<E, const char*>> table() {                 \
      static const std::pair<E, const char*> entries[] = {__VA_ARGS__};         \
      return entries;                                                           \
    }                                                                           \
  }

template <class E>
std::optional<E> enumFromName(std::string_view name) {
  for (auto& [value, text] : EnumNames<E>::table())
    if (name == text) return value;
  return std::nullopt;
}
template <class E>
std::string_view enumName(E value) {
  for (auto& [v, text] : EnumNames<E>::table())
    if (v == value) return text;
  return {};
}

// ---- the loading context: errors, deferred references ----
class LoadContext {
 public:
  explicit LoadContext(std::string file) : file_(std::move(file)) {}
  const std::string& file() const { return file_; }
  // Reports a problem with the object being read ("file: object: text"), logs it as an error.
  void problem(const std::string& text);
  const std::vector<std::string>& problems() const { return problems_; }
  void setCurrentObject(std::string path) { current_object_ = std::move(path); }
  const std::string& currentObject() const { return current_object_; }
  // References are resolved once every object of the file exists.
  void defer(std::function<void()> fixup) { fixups_.push_back(std::move(fixup)); }
  void runFixups();
  // Objects created by this load (roots), searched first when resolving a path.
  void addRoot(GameObject* root) { roots_.push_back(root); }
  // While a template is being read, its copy's root is the scope: paths are relative to it first.
  GameObject* scope() const { return scopes_.empty() ? nullptr : scopes_.back(); }
  void pushScope(GameObject* root) { scopes_.push_back(root); }
  void popScope() { scopes_.pop_back(); }
  // "." is the scope itself; "A/B" is searched under the scope, then from the roots of this load,
  // then in every loaded scene.
  GameObject* resolve(std::string_view path, GameObject* scope) const;
  // Templates being read, outermost first; a template that is already open includes itself.
  bool enterTemplate(const std::string& path);
  void leaveTemplate() { open_templates_.pop_back(); }
  const std::vector<std::string>& openTemplates() const { return open_templates_; }
  // Object nesting depth of the tree being read (children and template contents).
  int depth = 0;

 private:
  std::string file_;
  std::string current_object_;
  std::vector<std::string> problems_;
  std::vector<std::function<void()>> fixups_;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> scopes_;
  std::vector<std::string> open_templates_;
};

// ---- codecs of the plain field types ----
template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_arithmetic_v<F> && !std::is_same_v<F, bool>>> {
  static bool read(const nlohmann::json& j, F& out, LoadContext&) { return readNumber(j, out); }
};
template <>
struct FieldCodec<bool> {
  static bool read(const nlohmann::json& j, bool& out, LoadContext&) {
    if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number_unsigned()) out = j.get<std::uint64_t>() != 0;
    else if (j.is_number_integer()) out = j.get<std::int64_t>() != 0;
    else return false;
    return true;
  }
};
template <>
struct FieldCodec<std::string> {
  static bool read(const nlohmann::json& j, std::string& out, LoadContext&) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
  }
};
template <>
struct FieldCodec<Vec2> {
  static bool read(const nlohmann::json& j, Vec2& out, LoadContext&);
};
template <>
struct FieldCodec<Vec3> {
  static bool read(const nlohmann::json& j, Vec3& out, LoadContext&);
};
template <>
struct FieldCodec<Color> {
  // [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
  static bool read(const nlohmann::json& j, Color& out, LoadContext&);
};
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool read(const nlohmann::json& j, E& out, LoadContext&) {
    if (j.is_number_integer()) {
      std::underlying_type_t<E> v{};
      if (!readNumber(j, v)) return false;
      out = static_cast<E>(v);
      return true;
    }
    if (!j.is_string()) return false;
    auto v = enumFromName<E>(j.get<std::string>());
    if (!v) return false;
    out = *v;
    return true;
  }
};
template <class T>
struct FieldCodec<std::vector<T>> {
  static bool read(const nlohmann::json& j, std::vector<T>& out, LoadContext& ctx) {
    if (!j.is_array()) return false;
    out.clear();
    out.resize(j.size());
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) ok = FieldCodec<T>::read(j[i], out[i], ctx) && ok;
    return ok;
  }
};
// References to objects or components of the same scene (or template): {"ref": "Root/Child"} or null.
template <>
struct FieldCodec<Handle<GameObject>> {
  static bool read(const nlohmann::json& j, Handle<GameObject>& out, LoadContext& ctx);
};
// Reads {"ref": "Root/Child"} (or null) and, once every object of the load exists, hands the
// resolved object to `assign`, which returns false when the object lacks what the field needs.
bool readReference(const nlohmann::json& j, LoadContext& ctx, std::function<bool(GameObject*)> assign);

template <class C>
struct FieldCodec<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static bool read(const nlohmann::json& j, Handle<C>& out, LoadContext& ctx) {
    Handle<C>* target = &out;
    return readReference(j, ctx, [target](GameObject* go) {
      C* c = go ? go->getComponent<C>() : nullptr;
      *target = c;
      return c != nullptr;
    });
  }
};

}  // namespace eng
