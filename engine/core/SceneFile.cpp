/*
 * Turns JSON object trees into scene objects, for whole scenes and for single template copies.
 * Both ways run createObject, which recurses through templates and children, and a LoadContext
 * travels along with the current label, the open templates, the scopes and the reported problems.
 * References are only queued while objects are being made; runFixups resolves them once the whole
 * tree exists, so an object may refer to one that comes later in the file. Bad input is mostly
 * reported and skipped, so one wrong key does not lose the rest of the scene.
 */
#include "engine/core/SceneFile.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

namespace {
// A function-local static is built on first use, so the list exists whatever the order in which
// other globals are initialized.
std::vector<std::filesystem::path>& folders() {
  static std::vector<std::filesystem::path> f;
  return f;
}

// A single number fills all three axes, so 2 gives (2, 2, 2); a pair takes its z from default_z,
// so [3, 4] with default 1 gives (3, 4, 1). On failure out is left untouched, which lets callers
// keep the old value.
bool readVec3(const nlohmann::json& j, Vec3& out, float default_z) {
  float x = 0, y = 0, z = default_z;
  if (j.is_number()) {
    if (!readNumber(j, x)) return false;
    out = {x, x, x};
    return true;
  }
  if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
  if (!readNumber(j[0], x) || !readNumber(j[1], y)) return false;
  if (j.size() == 3 && !readNumber(j[2], z)) return false;
  out = {x, y, z};
  return true;
}

// Deeper trees than this are refused rather than read by ever deeper recursion.
constexpr int kMaxObjectDepth = 200;

// The string under `key`, or "" when absent; a value of another kind is reported.
std::string stringKey(const nlohmann::json& tree, const char* key, LoadContext* ctx) {
  // Passing a null ctx makes the lookup silent, for callers that only want a label and leave the
  // report to a later read of the same key.
  auto it = tree.find(key);
  if (it == tree.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (ctx) ctx->problem(std::string("\"") + key + "\" must be a string");
  return {};
}

// Keys outside this set are reported but do not stop the object from being built. A new object key
// has to be added here as well as where it is read.
const std::set<std::string>& objectKeys() {
  static const std::set<std::string> keys{"name", "tag", "layer", "active", "position", "rotation",
                                          "scale", "components", "children", "template", "set"};
  return keys;
}
}  // namespace

// ---------------------------------------------------------------- LoadContext and codecs

void LoadContext::problem(const std::string& text) {
  // Gives lines such as "Room.json: Bed/Head: text"; the object part is left out while no current
  // object is set.
  std::string line = file_ + ": " + (current_object_.empty() ? "" : current_object_ + ": ") + text;
  log::error("SceneFile: " + line);
  problems_.push_back(std::move(line));
}

// False means the template is already being read further up, so entering it again would recurse
// without end. Nothing is pushed in that case, so leaveTemplate may only follow a true result.
bool LoadContext::enterTemplate(const std::string& path) {
  if (std::find(open_templates_.begin(), open_templates_.end(), path) != open_templates_.end()) return false;
  open_templates_.push_back(path);
  return true;
}

void LoadContext::runFixups() {
  // Fixups may not add fixups; still, iterate by index to be safe.
  for (std::size_t i = 0; i < fixups_.size(); ++i) fixups_[i]();
  fixups_.clear();
}

// Searches from near to far: below the scope, then the scope itself by name, then the roots of
// this load, then the global lookup. For "Bed/Head" in a scope named Bed, a child path "Bed/Head"
// wins; failing that, the first part matches the scope's own name and "Head" is looked up below
// it.
GameObject* LoadContext::resolve(std::string_view path, GameObject* scope) const {
  if (path == "." ) return scope;
  if (scope) {
    if (GameObject* g = scope->find(path)) return g;
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    if (first == scope->name()) {
      if (slash == std::string_view::npos) return scope;
      if (GameObject* g = scope->find(path.substr(slash + 1))) return g;
    }
  }
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (GameObject* root : roots_) {
    // Roots may share a name, so a root that matches but lacks the rest of the path does not end
    // the search.
    if (root->name() != first) continue;
    if (slash == std::string_view::npos) return root;
    if (GameObject* g = root->find(path.substr(slash + 1))) return g;
  }
  return GameObject::findByPath(path);
}

// Goes through the three-part reader, so a single number fills both axes and a third element is
// accepted but dropped.
bool FieldCodec<Vec2>::read(const nlohmann::json& j, Vec2& out, LoadContext&) {
  Vec3 v;
  if (!readVec3(j, v, 0)) return false;
  out = v.xy();
  return true;
}

bool FieldCodec<Vec3>::read(const nlohmann::json& j, Vec3& out, LoadContext&) { return readVec3(j, out, 0); }

bool FieldCodec<Color>::read(const nlohmann::json& j, Color& out, LoadContext&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    try {
      std::uint32_t v = static_cast<std::uint32_t>(std::stoul(s.substr(1), nullptr, 16));
      // Six digits carry no alpha, so they move up one byte and get a full one: "#FF8000" becomes
      // 0xFF8000FF. Eight digits are used as they stand.
      out = Color::fromHex(s.size() == 7 ? (v << 8) | 0xFF : v);
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
  // Alpha starts at 1, so a list of three numbers gives an opaque color.
  float c[4] = {0, 0, 0, 1.0f};
  for (std::size_t i = 0; i < j.size(); ++i)
    if (!readNumber(j[i], c[i])) return false;
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

// True means only that the value has the shape of a reference. A null is assigned at once, while a
// path is looked up in runFixups, and a failure there is reported as a problem and not through
// this result.
bool readReference(const nlohmann::json& j, LoadContext& ctx, std::function<bool(GameObject*)> assign) {
  if (j.is_null()) {
    assign(nullptr);
    return true;
  }
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) return false;
  std::string path = j["ref"].get<std::string>();
  // The label and scope are saved now because both will have moved on by the time the fixup runs;
  // the label is put back so that the problem names the object holding the reference.
  std::string where = ctx.currentObject();
  GameObject* scope = ctx.scope();
  // The fixup holds ctx by reference, so the context must neither move nor die before runFixups.
  ctx.defer([assign = std::move(assign), path, where, scope, &ctx] {
    GameObject* go = ctx.resolve(path, scope);
    if (!assign(go)) {
      ctx.setCurrentObject(where);
      ctx.problem("reference \"" + path + "\" does not resolve" + (go ? " to the expected component" : ""));
    }
  });
  return true;
}

bool FieldCodec<Handle<GameObject>>::read(const nlohmann::json& j, Handle<GameObject>& out, LoadContext& ctx) {
  // The address of the field is kept until the fixups run, so the component that holds it must
  // stay where it is until then.
  Handle<GameObject>* target = &out;
  return readReference(j, ctx, [target](GameObject* go) {
    *target = go;
    return go != nullptr;
  });
}

// ---------------------------------------------------------------- scenes

namespace {
struct PrepareHook {
  std::function<void(const nlohmann::json&)> prepare;
  std::function<bool()> ready;
};
// Keyed by name, so registering a hook again under the same name replaces the earlier one.
std::map<std::string, PrepareHook>& prepareHooks() {
  static std::map<std::string, PrepareHook> hooks;
  return hooks;
}
}  // namespace

void SceneFileLoader::setSceneFolders(std::vector<std::filesystem::path> f) { folders() = std::move(f); }
const std::vector<std::filesystem::path>& SceneFileLoader::sceneFolders() { return folders(); }

std::optional<std::filesystem::path> SceneFileLoader::findSceneFile(const std::string& name) {
  for (auto& dir : folders()) {
    auto p = dir / (name + ".json");
    // With an error code the check does not throw on a folder that cannot be read; the search
    // simply goes on to the next one.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

std::unique_ptr<Scene> SceneFileLoader::buildScene(const std::string& name, bool construct) {
  auto file = findSceneFile(name);
  if (!file) {
    log::error("SceneManager: no scene file for \"" + name + "\"");
    return nullptr;
  }
  std::ifstream in(*file);
  // With exceptions turned off, broken text yields a discarded value, which is tested next
  // together with a top level that is not an object.
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    log::error("SceneManager: scene file " + file->string() + " is not valid JSON");
    return nullptr;
  }
  auto scene = std::make_unique<Scene>(name, SceneManager::buildIndexOf(name));
  scene->source_ = std::make_shared<const nlohmann::json>(std::move(json));
  scene->file_ = file->filename().string();
  // Without construct the parsed file stays in source_ for a later constructSome, and the hooks
  // get to see it now so that their work can start ahead of the build.
  if (construct) constructPrepared(*scene);
  else
    for (auto& [hook_name, hook] : prepareHooks()) hook.prepare(*scene->source_);
  return scene;
}

void SceneFileLoader::setPrepareHook(const std::string& name, std::function<void(const nlohmann::json&)> hook,
                                     std::function<bool()> ready) {
  if (hook) prepareHooks()[name] = {std::move(hook), std::move(ready)};
  else prepareHooks().erase(name);
}

bool SceneFileLoader::prepareReady() {
  // A hook registered without a ready function counts as ready, so it never holds up a load.
  for (auto& [name, hook] : prepareHooks())
    if (hook.ready && !hook.ready()) return false;
  return true;
}

std::unique_ptr<Scene> SceneFileLoader::buildSceneFromJson(const std::string& name, const nlohmann::json& file,
                                                           const std::string& file_label) {
  auto scene = std::make_unique<Scene>(name, SceneManager::buildIndexOf(name));
  // The scene gets its own copy of the JSON, so the caller's value need not outlive the call.
  scene->source_ = std::make_shared<const nlohmann::json>(file);
  scene->file_ = file_label;
  constructPrepared(*scene);
  return scene;
}

struct Scene::PartialBuild {
  explicit PartialBuild(const std::string& file) : ctx(file) {}
  LoadContext ctx;  // stays in place: the references still to resolve point at it
  std::size_t next_root = 0;
};

// A negative budget turns off the time check, so this builds everything that is left, also for a
// scene that constructSome has begun.
void SceneFileLoader::constructPrepared(Scene& scene) { constructSome(scene, -1); }

// Meant to be called again until it returns true. With a budget of 4 ms and roots that take 3 ms
// each, one call builds two: the check sees 3 ms after the first and 6 ms after the second, then
// returns false. A scene whose source_ is gone is finished and gives true at once.
bool SceneFileLoader::constructSome(Scene& scene, double budget_ms) {
  if (!scene.source_) return true;
  const auto start = std::chrono::steady_clock::now();
  // Made on the first call and found again by later ones, so the next root, the problems and the
  // queued references survive between frames.
  if (!scene.build_) scene.build_ = std::make_shared<Scene::PartialBuild>(scene.file_);
  LoadContext& ctx = scene.build_->ctx;
  const nlohmann::json& file = *scene.source_;
  if (!file.contains("objects") || !file["objects"].is_array()) {
    if (!file.contains("objects")) {
      // An empty scene is fine; a scene without the key is just empty.
    } else {
      ctx.problem("\"objects\" must be a list");
    }
  } else {
    const nlohmann::json& objects = file["objects"];
    std::size_t& next = scene.build_->next_root;
    for (std::size_t built = 0; next < objects.size(); ++built) {
      if (built > 0 && budget_ms >= 0 &&
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >= budget_ms)
        return false;
      // The index moves on before the object is built, so a root that is refused is reported once
      // and not tried again in the next call.
      GameObject* root = createObject(objects[next++], nullptr, scene, ctx);
      if (root) ctx.addRoot(root);
    }
  }
  // The order matters: fixups can report problems, so the list is copied after them; they also use
  // ctx, which dies with build_. Dropping source_ marks the scene as built.
  ctx.runFixups();
  scene.problems_ = ctx.problems();
  scene.build_.reset();
  scene.source_.reset();
  return true;
}

GameObject* SceneFileLoader::instantiate(const Template& tmpl, GameObject* parent, std::optional<Vec3> position) {
  Scene& scene = parent ? *parent->scene() : World::active();
  LoadContext ctx("template " + tmpl.path());
  // Marks the outermost template as open too, so a tree that names its own template further down
  // is refused at the first repeat.
  ctx.enterTemplate(tmpl.path());
  GameObject* root = createObject(tmpl.tree(), parent, scene, ctx, true);
  if (!root) return nullptr;
  ctx.addRoot(root);
  ctx.runFixups();
  // The suffix comes after the fixups, since references may start with the root's original name.
  // Waking comes last, so the copy wakes with its references, name and position in place.
  root->setName(root->name() + "(Clone)");
  if (position) root->transform().setPosition(*position);
  World::wakeTree(*root);
  return root;
}

// A key that is absent or of the wrong kind leaves the value alone. On a template instance this
// keeps what the template set, so an instance overrides only what it names.
void SceneFileLoader::applyPlacement(GameObject& go, const nlohmann::json& tree, LoadContext& ctx) {
  if (auto it = tree.find("tag"); it != tree.end()) {
    if (it->is_string()) go.setTag(it->get<std::string>());
    else ctx.problem("\"tag\" must be a string");
  }
  if (auto it = tree.find("layer"); it != tree.end()) {
    int layer = 0;
    if (it->is_number_integer() && readNumber(*it, layer)) go.setLayer(layer);
    else ctx.problem("\"layer\" must be a whole number");
  }
  if (auto it = tree.find("active"); it != tree.end()) {
    if (it->is_boolean()) go.active_self_ = it->get<bool>();
    else ctx.problem("\"active\" must be true or false");
  }
  Vec3 v;
  if (auto it = tree.find("position"); it != tree.end()) {
    if (readVec3(*it, v, 0)) go.transform().setLocalPosition(v);
    else ctx.problem("\"position\" must be [x, y] or [x, y, z]");
  }
  if (auto it = tree.find("rotation"); it != tree.end()) {
    float z = 0;
    // A plain number must be tried first: readVec3 would spread 90 over all three axes, while here
    // it means 90 degrees around z.
    if (it->is_number() && readNumber(*it, z)) go.transform().setLocalEulerAngles({0, 0, z});
    else if (readVec3(*it, v, 0)) go.transform().setLocalEulerAngles(v);
    else ctx.problem("\"rotation\" must be z degrees or [x, y, z]");
  }
  if (auto it = tree.find("scale"); it != tree.end()) {
    // The default z of 1 keeps [2, 3] from flattening the object to zero depth.
    if (readVec3(*it, v, 1)) go.transform().setLocalScale(v);
    else ctx.problem("\"scale\" must be a number, [x, y] or [x, y, z]");
  }
}

GameObject* SceneFileLoader::createObject(const nlohmann::json& tree, GameObject* parent, Scene& scene,
                                          LoadContext& ctx, bool scope_root) {
  if (!tree.is_object()) {
    ctx.problem("an object must be a JSON object");
    return nullptr;
  }
  {
    // The label is set before the object exists so that early problems can be placed. These reads
    // are silent because the name and template are checked again below, with a report.
    std::string label = stringKey(tree, "name", nullptr);
    if (label.empty()) label = stringKey(tree, "template", nullptr);
    if (label.empty()) label = "GameObject";
    ctx.setCurrentObject(parent ? parent->path() + "/" + label : label);
  }
  // Templates count as levels too, since they recurse through this method. Depths 0 to 199 are
  // built; an object at depth 200 is skipped together with its subtree.
  if (ctx.depth >= kMaxObjectDepth) {
    ctx.problem("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels are skipped");
    return nullptr;
  }
  struct DepthGuard {
    LoadContext& ctx;
    explicit DepthGuard(LoadContext& c) : ctx(c) { ++ctx.depth; }
    // Runs on every way out, so siblings start from the same depth.
    ~DepthGuard() { --ctx.depth; }
  } depth_guard(ctx);
  for (auto& [key, value] : tree.items())
    if (!objectKeys().count(key)) ctx.problem("unknown key \"" + key + "\"");

  GameObject* go = nullptr;
  bool scoped = false;
  // A template that is missing, cyclic or unusable leaves go null, and a plain object is made
  // below instead, so the instance's own components and children are still built.
  if (auto t = tree.find("template"); t != tree.end()) {
    if (!t->is_string()) {
      ctx.problem("\"template\" must be a string");
    } else {
      std::string path = t->get<std::string>();
      TemplateRef tmpl = Resources::loadTemplate(path);
      if (!tmpl) {
        ctx.problem("template \"" + path + "\" is missing");
      } else if (!ctx.enterTemplate(path)) {
        std::string chain;
        for (auto& open : ctx.openTemplates()) chain += open + " -> ";
        ctx.problem("template \"" + path + "\" includes itself (" + chain + path + "); skipped");
      } else {
        // The template is read in a scope of its own, so its inner references find its own objects.
        go = createObject(tmpl->tree(), parent, scene, ctx, true);
        ctx.leaveTemplate();
      }
    }
  }
  std::string name = stringKey(tree, "name", &ctx);
  if (!go) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(name.empty() ? "GameObject" : name, &scene));
    go = owned.get();
    go->constructing_ = true;
    // The raw pointer stays usable after the move, because the object is owned by its parent or by
    // the scene's root list. The parent link is set before path() is asked for below.
    go->parent_ = parent;
    if (parent) parent->children_.push_back(std::move(owned));
    else scene.roots_.push_back(std::move(owned));
    if (scope_root) {
      // References save the scope at the moment they are read, so it has to be in place before
      // this object's components and children, and is popped after them.
      ctx.pushScope(go);
      scoped = true;
    }
  } else if (!name.empty()) {
    go->setName(name);
  }
  ctx.setCurrentObject(go->path());
  applyPlacement(*go, tree, ctx);

  // On a template instance these are added to the template's components; changing the fields of an
  // existing one is done through "set".
  if (auto comps = tree.find("components"); comps != tree.end()) {
    if (!comps->is_array()) ctx.problem("\"components\" must be a list");
    else
      for (auto& entry : *comps) addComponentFromSpec(*go, entry, ctx);
  }
  if (auto sets = tree.find("set"); sets != tree.end() && !sets->is_array()) {
    ctx.problem("\"set\" must be a list");
  } else if (sets != tree.end()) {
    // Runs before this tree's "children" are made, so an entry reaches objects that came from the
    // template but not children listed beside it.
    for (auto& entry : *sets) {
      ctx.setCurrentObject(go->path());
      if (!entry.is_object()) {
        ctx.problem("a \"set\" entry must be a JSON object");
        continue;
      }
      std::string sub = stringKey(entry, "path", &ctx);
      GameObject* target = sub.empty() ? go : go->find(sub);
      std::string type = stringKey(entry, "type", &ctx);
      ctx.setCurrentObject(go->path() + (sub.empty() ? "" : "/" + sub));
      if (!target) {
        ctx.problem("\"set\" names a missing child \"" + sub + "\"");
        continue;
      }
      Component* c = target->getComponent(type);
      if (!c) {
        ctx.problem("\"set\" names a missing component \"" + type + "\"");
        continue;
      }
      applyFields(*c, entry, ctx);
    }
  }
  if (auto children = tree.find("children"); children != tree.end()) {
    if (!children->is_array()) ctx.problem("\"children\" must be a list");
    else
      for (auto& child : *children) createObject(child, go, scene, ctx);
  }
  if (scoped) ctx.popScope();
  return go;
}

// An entry without a usable type is reported and skipped, and the caller goes on with the next
// component.
void SceneFileLoader::addComponentFromSpec(GameObject& go, const nlohmann::json& entry, LoadContext& ctx) {
  ctx.setCurrentObject(go.path());
  if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
    ctx.problem("a component needs a \"type\"");
    return;
  }
  std::string type = entry["type"].get<std::string>();
  const TypeInfo* info = ComponentRegistry::find(type);
  if (!info || !info->create) {
    ctx.problem("unknown component type \"" + type + "\"");
    return;
  }
  Component* c = info->create(go);
  applyFields(*c, entry, ctx);
}

void SceneFileLoader::applyFields(Component& c, const nlohmann::json& entry, LoadContext& ctx) {
  // Looks up the component's actual type, so the accepted fields follow the object and not the
  // text in the entry. Without type info only "enabled" can be applied.
  const TypeInfo* info = ComponentRegistry::find(std::type_index(typeid(c)));
  std::string type = info ? info->name : "Component";
  for (auto& [key, value] : entry.items()) {
    // These two keys choose the component in the entry and are not fields, so a registered field
    // with either name cannot be set from a file.
    if (key == "type" || key == "path") continue;
    if (key == "enabled") {
      if (value.is_boolean()) c.enabled_ = value.get<bool>();
      else ctx.problem("\"enabled\" of " + type + " must be true or false");
      continue;
    }
    const FieldInfo* field = info ? info->findField(key) : nullptr;
    if (!field) {
      ctx.problem("unknown field \"" + key + "\" of " + type);
      continue;
    }
    bool read = false;
    // The catch sits inside the loop, so a field that throws does not keep the remaining ones from
    // being read.
    try {
      read = field->read(c, value, ctx);
    } catch (const nlohmann::json::exception& e) {
      // A codec that met a shape it did not expect: the field keeps its value.
      ctx.problem("field \"" + key + "\" of " + type + " could not be read (" + e.what() + ")");
      continue;
    }
    if (!read) ctx.problem("field \"" + key + "\" of " + type + " has a value of the wrong kind");
  }
}

}  // namespace eng
