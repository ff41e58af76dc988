/*
 * Answers questions about the operating system and hands links over to it. Overrides, the
 * launcher, the package identifier and the recorded store links sit in one shared state object,
 * and platform() and internetReachability() look there before asking the real system. openURL()
 * takes the longest path: it checks the text, sorts it by scheme, then ends at the store record, a
 * custom launcher, the headless shortcut or launch(), tried in that order. reset() returns the
 * shared state to its defaults and runs as the engine module's second callback.
 */
#include "engine/platform/Platform.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"

// POSIX leaves this declaration to the program. launch() passes it on so that the child inherits
// the current environment.
extern char** environ;

namespace eng {

namespace {

struct PlatformState {
  std::string package_identifier = Platform::kDefaultPackageIdentifier;
  std::optional<RuntimePlatform> platform_override;
  std::optional<NetworkReachability> reachability_override;
  Platform::Launcher launcher;
  std::vector<std::string> store_links;
};

// A function-local static is built on first use, so calls made before the engine starts find it
// ready.
PlatformState& P() {
  static PlatformState s;
  return s;
}

}  // namespace

// Returns as soon as the child is spawned; its exit status is collected but not reported, so true
// says nothing about whether the program succeeded.
bool Platform::launch(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  // The spawn call wants non-const pointers but does not change the text. They borrow from argv,
  // which outlives the call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The argument array has to end with a null pointer, as that is how the callee finds its length.
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return false;
  // Reap the child whenever it ends so it never lingers as a zombie.
  std::thread([pid] {
    // Waiting happens on a detached thread so the caller is not blocked; pid is captured by value
    // because launch() has returned by then.
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Several codes may share a name: nb, nn and no all give Norwegian, and sr and hr both give
// SerboCroatian. The mapping therefore cannot be reversed.
const std::map<std::string, std::string>& languageNames() {
  static const std::map<std::string, std::string> names = {
      {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},
      {"ca", "Catalan"},   {"zh", "Chinese"},    {"cs", "Czech"},      {"da", "Danish"},     {"nl", "Dutch"},
      {"en", "English"},   {"et", "Estonian"},   {"fo", "Faroese"},    {"fi", "Finnish"},    {"fr", "French"},
      {"de", "German"},    {"el", "Greek"},      {"he", "Hebrew"},     {"hi", "Hindi"},      {"hu", "Hungarian"},
      {"is", "Icelandic"}, {"id", "Indonesian"}, {"it", "Italian"},    {"ja", "Japanese"},   {"ko", "Korean"},
      {"lv", "Latvian"},   {"lt", "Lithuanian"}, {"nb", "Norwegian"},  {"nn", "Norwegian"},  {"no", "Norwegian"},
      {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},   {"ru", "Russian"},    {"sr", "SerboCroatian"},
      {"hr", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},  {"es", "Spanish"},    {"sv", "Swedish"},
      {"th", "Thai"},      {"tr", "Turkish"},    {"uk", "Ukrainian"},  {"vi", "Vietnamese"},
  };
  return names;
}

}  // namespace

std::string Platform::version() { return FB_VERSION; }

const std::string& Platform::packageIdentifier() { return P().package_identifier; }

// An empty identifier selects the default, so the stored value is never empty.
void Platform::setPackageIdentifier(std::string identifier) {
  P().package_identifier = identifier.empty() ? std::string(kDefaultPackageIdentifier) : std::move(identifier);
}

// The override comes before the compile-time choice, and isMobile() goes through here too, so it
// follows the override.
RuntimePlatform Platform::platform() {
  if (P().platform_override) return *P().platform_override;
#if defined(__ANDROID__)
  return RuntimePlatform::Android;
#elif defined(_WIN32)
  return RuntimePlatform::WindowsPlayer;
#elif defined(__APPLE__)
  return RuntimePlatform::OSXPlayer;
#else
  return RuntimePlatform::LinuxPlayer;
#endif
}

std::string_view Platform::platformName(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
  }
  return "";
}

bool Platform::isMobile() {
  auto p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

void Platform::overridePlatform(std::optional<RuntimePlatform> platform) { P().platform_override = platform; }

std::string Platform::systemLanguageCode() {
  const char* value = nullptr;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable set to an empty string counts as unset, and the search moves on to the next one.
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return "";
  std::string locale = value;
  // "de_DE.UTF-8@euro" → "de"; LANGUAGE-style lists ("de:en") take the first.
  auto cut = locale.find_first_of("_.@:-");
  // With no separator, cut is npos and the whole text is kept, so "ru" stays "ru".
  std::string code = lower(locale.substr(0, cut));
  // "C.UTF-8" is cut to "c" and ends here, as does "1234" for its length; the letter check below
  // is what stops a short one such as "12".
  if (code == "c" || code == "posix" || code.size() < 2 || code.size() > 3) return "";
  if (!std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalpha(c); })) return "";
  return code;
}

std::string Platform::systemLanguage() {
  std::string code = systemLanguageCode();
  if (code.empty()) return "Unknown";
  auto& names = languageNames();
  auto it = names.find(code);
  return it == names.end() ? "Unknown" : it->second;
}

float Platform::screenDpi() { return Screen::dpi(); }

// Looks only at the state of the interfaces and sends nothing, so a positive answer does not prove
// that a remote host responds.
NetworkReachability Platform::internetReachability() {
  if (P().reachability_override) return *P().reachability_override;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    // getifaddrs may list an interface without an address, so the pointer is tested before the
    // family is read.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
    int family = i->ifa_addr->sa_family;
    // Entries of other families, such as Linux's link-level ones, do not count. The first IPv4 or
    // IPv6 address ends the loop.
    up = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return up ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void Platform::overrideReachability(std::optional<NetworkReachability> reachability) {
  P().reachability_override = reachability;
}

bool Platform::openURL(std::string_view url) {
  // Every refusal passes through here, so each leaves one warning with the reason and one trace
  // entry marked "refused".
  auto refuse = [&](const std::string& why) {
    log::warning("Platform: not opening a link (" + why + ")");
    trace::write("open_url", {{"url", std::string(url)}, {"via", "refused"}});
    return false;
  };
  if (url.empty()) return refuse("empty");
  if (url.size() > 8192) return refuse("too long");
  // Catches line breaks and also NUL, which would cut the text short once it is passed as a C
  // string. Bytes from 0x80 up are let through, so UTF-8 text is accepted.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return refuse("control characters");
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return refuse("no scheme");
  std::string scheme = lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "market") {
    P().store_links.emplace_back(url);
    log::info("Platform: store link " + std::string(url) + " (no store on this platform; recorded)");
    trace::write("open_url", {{"url", std::string(url)}, {"via", "store"}});
    return true;
  }
  bool web = (scheme == "http" || scheme == "https") && rest.size() > 2 && rest.substr(0, 2) == "//";
  bool mail = scheme == "mailto" && !rest.empty();
  if (!web && !mail) return refuse("scheme \"" + scheme + "\" is not opened");

  std::vector<std::string> argv = {"xdg-open", std::string(url)};
  // Written before any start is attempted, so the entry appears even if the start fails or a
  // headless run skips it.
  trace::write("open_url", {{"url", std::string(url)}, {"via", argv[0]}});
  // Checked ahead of the headless test, so an installed launcher receives links in headless runs
  // as well.
  if (P().launcher) {
    if (P().launcher(argv)) return true;
    log::warning("Platform: the link handler did not start for " + std::string(url));
    return false;
  }
  if (Engine::running() && Engine::config().headless) {
    log::info("Platform: headless run; not starting " + argv[0] + " for " + std::string(url));
    return true;
  }
  if (!launch(argv)) {
    log::warning("Platform: cannot start " + argv[0] + " for " + std::string(url));
    return false;
  }
  return true;
}

void Platform::setLauncher(Launcher launcher) { P().launcher = std::move(launcher); }

const std::vector<std::string>& Platform::storeLinksOpened() { return P().store_links; }

void Platform::quit(int exit_code) { Application::quit(exit_code); }

void Platform::reset() {
  auto& p = P();
  p.platform_override.reset();
  p.reachability_override.reset();
  p.launcher = nullptr;
  p.store_links.clear();
  p.package_identifier = kDefaultPackageIdentifier;
}

// The first callback does nothing, so an identifier, launcher or override set before the engine
// starts is kept.
FB_ENGINE_MODULE(eng::EngineModule{"platform", 5, [](const EngineConfig&) {}, [] { Platform::reset(); }});

}  // namespace eng
