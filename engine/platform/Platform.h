#pragma once
// Operating-system services: application version and package identifier, the platform, the
// system language, screen density, opening links and quitting.
//
// Links: only http, https, mailto and market links are opened. On the desktop an http(s) or mailto
// link goes to the system's link handler as one element of an argument vector (never through a
// shell); market links have no store to go to, so a stand-in records them. Headless runs never
// start a program: they record the link too.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer };

// Whether the network can be reached, and how.
enum class NetworkReachability { NotReachable, ViaLocalAreaNetwork, ViaCarrierDataNetwork };

class Platform {
 public:
  static constexpr const char* kDefaultPackageIdentifier = "com.zellgames.fourbirthdays";

  static std::string version();  // the build's version, "1.0.0"
  static const std::string& packageIdentifier();
  static void setPackageIdentifier(std::string identifier);  // from the project settings

  static RuntimePlatform platform();
  static std::string_view platformName(RuntimePlatform p);
  static bool isMobile();
  // Tests of platform-dependent code; nullopt restores the real platform.
  static void overridePlatform(std::optional<RuntimePlatform> platform);

  // From LC_ALL, LC_MESSAGES or LANG: "de_DE.UTF-8" → code "de", language "German". "Unknown" (code
  // "") when unset, "C" or "POSIX", or a language without a name here.
  static std::string systemLanguageCode();
  static std::string systemLanguage();

  static float screenDpi();

  // On the desktop: reachable through the local network when a network interface other than the
  // loopback one is up and has an address. Tests can fix the answer; nullopt restores the real one.
  static NetworkReachability internetReachability();
  static void overrideReachability(std::optional<NetworkReachability> reachability);

  // Opens a link (see above). False when the link is refused or could not be handed on (logged).
  static bool openURL(std::string_view url);

  // Starts a program from an argument vector; true when it started. Tests replace it.
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
  static void setLauncher(Launcher launcher);  // empty: the default, launch()
  // The default: posix_spawnp of argv[0] with the argument vector as given (no shell); the child
  // is reaped when it ends. False when the program cannot be started.
  static bool launch(const std::vector<std::string>& argv);
  // market:// links handed to the store stand-in, oldest first.
  static const std::vector<std::string>& storeLinksOpened();

  static void quit(int exit_code = 0);

  static void reset();  // engine shut-down: forgets overrides and records
};

}  // namespace eng
