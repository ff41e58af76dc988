/*
 * Keeps a registry of classes made of C++ functions and answers the game's Java calls from it.
 * Definitions are collected during static initialisation and run by rebuild, which fills the
 * registry through Builder. DesktopBridge holds no data: each call is recorded, then the class, an
 * injected fault and the member are looked up in that order, and the function found is run. The
 * registry is one shared object without a lock, used by the bridge, the builders and the test
 * controls alike.
 */
#include "engine/android/StandIns.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"

namespace eng::android {

namespace {

// Statics, instance methods and fields have separate tables, so one name may appear in each. There
// are no overloads: a name holds a single function, which checks its own arguments.
struct ClassDef {
  std::map<std::string, StaticMethod, std::less<>> statics;
  std::map<std::string, InstanceMethod, std::less<>> methods;
  std::map<std::string, StaticField, std::less<>> fields;
  Constructor constructor;
};

// Faults are kept apart from the classes, so clearFaults can lift them without defining anything
// again.
struct Registry {
  std::map<std::string, ClassDef, std::less<>> classes;
  std::set<std::string, std::less<>> missing;
  std::map<std::pair<std::string, std::string>, std::string> throwing;
  std::vector<StandIns::Call> calls;
};

Registry& R() {
  static Registry r;
  return r;
}

// Outside the Registry so that clear keeps it and rebuild can use it. The function-local static
// exists on first use, whichever source file registers first.
std::vector<std::function<void()>>& definitions() {
  static std::vector<std::function<void()>> d;
  return d;
}

nlohmann::json argsJson(const Args& args) {
  nlohmann::json a = nlohmann::json::array();
  for (auto& v : args) a.push_back(v.toJson());
  return a;
}

// Runs before any lookup, so calls that fail are in the trace and the log too. The trace is
// written first because the call is then moved into the log.
void record(std::string_view cls, std::string_view method, const Args& args) {
  StandIns::Call call{std::string(cls), std::string(method), argsJson(args)};
  trace::write("host", {{"class", call.class_name}, {"method", call.method}, {"args", call.args}});
  R().calls.push_back(std::move(call));
}

// Methods, fields and constructors share these keys; a constructor goes by "<init>".
void maybeThrow(std::string_view cls, std::string_view method) {
  auto& r = R();
  auto it = r.throwing.find({std::string(cls), std::string(method)});
  if (it != r.throwing.end()) throw JavaException(it->second);
}

[[noreturn]] void noSuch(std::string_view what, std::string_view cls, std::string_view name) {
  throw JavaException("java.lang.NoSuch" + std::string(what) + "Error: no " + std::string(name) + " in class L" +
                      std::string(cls) + ";");
}

// A class marked missing fails just like one never defined, though its definition stays in the
// registry.
ClassDef& classFor(std::string_view name) {
  auto& r = R();
  auto it = r.classes.find(name);
  if (it == r.classes.end() || r.missing.contains(name))
    throw JavaException("java.lang.ClassNotFoundException: " + std::string(name));
  return it->second;
}

class DesktopBridge final : public Bridge {
 public:
  // A plain query: unlike the calls below, it is not recorded.
  bool hasClass(std::string_view name) override {
    auto& r = R();
    return r.classes.contains(name) && !r.missing.contains(name);
  }
  Value callStatic(const JavaClass& cls, std::string_view method, const Args& args) override {
    record(cls.name(), method, args);
    ClassDef& def = classFor(cls.name());
    // Checked before the method lookup, so a fault can be set even for a method the class lacks.
    maybeThrow(cls.name(), method);
    auto it = def.statics.find(method);
    if (it == def.statics.end()) noSuch("Method", cls.name(), method);
    return it->second(args);
  }
  Value getStatic(const JavaClass& cls, std::string_view field) override {
    record(cls.name(), field, {});
    ClassDef& def = classFor(cls.name());
    maybeThrow(cls.name(), field);
    auto it = def.fields.find(field);
    if (it == def.fields.end()) noSuch("Field", cls.name(), field);
    return it->second();
  }
  JavaObjectRef newObject(const JavaClass& cls, const Args& args) override {
    record(cls.name(), "<init>", args);
    ClassDef& def = classFor(cls.name());
    maybeThrow(cls.name(), "<init>");
    if (!def.constructor) noSuch("Method", cls.name(), "<init>");
    // The constructor's result becomes the object's state; a null result means it has none.
    return std::make_shared<JavaObject>(cls.name(), def.constructor(args));
  }
  Value call(JavaObject& object, std::string_view method, const Args& args) override {
    record(object.className(), method, args);
    ClassDef& def = classFor(object.className());
    maybeThrow(object.className(), method);
    auto it = def.methods.find(method);
    if (it == def.methods.end()) noSuch("Method", object.className(), method);
    return it->second(object, args);
  }
};

}  // namespace

StandIns::Builder& StandIns::Builder::staticMethod(std::string name, StaticMethod fn) {
  R().classes[class_name_].statics[std::move(name)] = std::move(fn);
  return *this;
}
StandIns::Builder& StandIns::Builder::method(std::string name, InstanceMethod fn) {
  R().classes[class_name_].methods[std::move(name)] = std::move(fn);
  return *this;
}
StandIns::Builder& StandIns::Builder::staticField(std::string name, StaticField fn) {
  R().classes[class_name_].fields[std::move(name)] = std::move(fn);
  return *this;
}
StandIns::Builder& StandIns::Builder::constructor(Constructor fn) {
  R().classes[class_name_].constructor = std::move(fn);
  return *this;
}

// The functions ignore their arguments, so no wrong type is reported. The call log entry comes
// from the bridge.
StandIns::Builder& StandIns::Builder::recordOnly(std::initializer_list<std::string_view> names) {
  for (auto name : names) method(std::string(name), [](JavaObject&, const Args&) { return Value(); });
  return *this;
}

StandIns::Builder StandIns::define(std::string class_name) {
  // The lookup alone creates the class, so it exists even if no member is added. An existing one
  // is kept.
  R().classes[class_name];
  return Builder(std::move(class_name));
}

bool StandIns::defined(std::string_view class_name) { return R().classes.contains(class_name); }

bool StandIns::addDefinitions(std::function<void()> defs) {
  definitions().push_back(std::move(defs));
  return true;
}

void StandIns::clear() {
  auto& r = R();
  r.classes.clear();
  r.missing.clear();
  r.throwing.clear();
  r.calls.clear();
}

void StandIns::rebuild() {
  clear();
  for (auto& d : definitions()) {
    // Caught per definition: one that throws keeps what it had already defined, and the rest still
    // run.
    try {
      d();
    } catch (const std::exception& e) {
      log::error(std::string("StandIns: a definition threw: ") + e.what());
    }
  }
}

void StandIns::setMissing(std::string_view class_name, bool missing) {
  // Works for names not yet defined as well; lifting a fault that was never set does nothing.
  if (missing) R().missing.emplace(class_name);
  else if (auto it = R().missing.find(class_name); it != R().missing.end()) R().missing.erase(it);
}

void StandIns::setThrowing(std::string_view class_name, std::string_view method, std::string message) {
  R().throwing[{std::string(class_name), std::string(method)}] = std::move(message);
}

void StandIns::clearFaults() {
  R().missing.clear();
  R().throwing.clear();
}

const std::vector<StandIns::Call>& StandIns::calls() { return R().calls; }

// Returns copies in call order, which stay valid after clearCalls. An empty method name matches
// every method of the class.
std::vector<StandIns::Call> StandIns::callsTo(std::string_view class_name, std::string_view method) {
  std::vector<Call> out;
  for (auto& c : R().calls)
    if (c.class_name == class_name && (method.empty() || c.method == method)) out.push_back(c);
  return out;
}

void StandIns::clearCalls() { R().calls.clear(); }

std::unique_ptr<Bridge> StandIns::makeBridge() { return std::make_unique<DesktopBridge>(); }

// The registry is rebuilt at every engine start; messages are delivered at every frame start.
namespace {
void bridgeInit(const EngineConfig&) {
  Messages::reset();
  // The registry is filled before the bridge is installed, so the first call through it finds its
  // classes.
  StandIns::rebuild();
  Bridge::install(StandIns::makeBridge());
  Engine::addSystem(Phase::FrameStart, "android-messages", [] { Messages::deliver(); }, -80);
}
// The definitions survive this, so the next engine start can build the registry again.
void bridgeShutdown() {
  Messages::reset();
  StandIns::clear();
}
}  // namespace

FB_ENGINE_MODULE(eng::EngineModule{"android-bridge", 30, bridgeInit, bridgeShutdown});

}  // namespace eng::android
