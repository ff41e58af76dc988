#pragma once
// The loader of one text table, from the resources or from a web address.
//
// The identifier is the configured path followed by the language's name (one file per language),
// except for the comma-separated table, which holds every language in one file. An identifier that
// starts with "http" is a web address and gets ".json" or ".xml" appended; any other is a resource.
//
// Web requests go through `LoadableLangText::Fetcher`, a function that starts a GET of a URL and
// returns a request object that the loader polls once per frame (see TextRequest). While it is
// empty, DefaultFetcher() serves: the engine's web GET (engine/net/WebRequest.h). A request that
// cannot start fails at once (logged) and the English fallback of the manager applies.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "framework/Loadable.h"
#include "framework/Scenes.h"
#include "localization/Language.h"
#include "localization/LocalizationText.h"

namespace Zell::Localization {

// A web GET in flight, polled by its owner once per frame on the main thread.
class TextRequest {
 public:
  virtual ~TextRequest() = default;
  virtual bool isDone() const = 0;
  // "" when the request succeeded at the transport level.
  virtual std::string error() const = 0;
  // The HTTP status (0 when no answer came).
  virtual long status() const = 0;
  virtual const std::string& body() const = 0;
};

using TextFetcher = std::function<std::unique_ptr<TextRequest>(const std::string& url)>;

class LoadableLangText : public LoadableObject {
 public:
  using DoneHandler = std::function<void(std::shared_ptr<LocalizationText> table, bool success, Language lang)>;

  static constexpr const char* json_format = ".json";
  static constexpr const char* xml_format = ".xml";

  // Starts web requests in place of the default client (tests set it).
  static inline TextFetcher Fetcher;
  // The engine's web GET.
  static TextFetcher DefaultFetcher();

  // Create with std::make_shared (the loader hands itself to the scene loader and its sequence).
  LoadableLangText(const std::string& path, TextFormat format, DoneHandler onDone, Language target_lang);

  // The identifier that a loader for these arguments gets: the resource path or the full address.
  static std::string MakeIdentifier(const std::string& path, TextFormat format, Language target_lang);

  // A web table while the scene `preload_scene` is active (None: the bootstrap scene) registers
  // with the scene loader, so the next switch waits for it, and starts loading; else LoadAsync().
  void Load(Scenes preload_scene);
  // A web table loads in the background (needed by every scene); a resource loads now.
  void LoadAsync();

  float progress() const override;

  TextFormat format;
  Language target_lang;
  DoneHandler onDone;
  bool in_resources;

 protected:
  eng::Routine GetInstruction() override;

 private:
  void Finish(std::shared_ptr<LocalizationText> table, bool success);
};

}  // namespace Zell::Localization
