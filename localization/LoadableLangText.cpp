/*
 * Fetches one text table, parses it and hands the result to onDone. The identifier built in the
 * constructor decides the route: a resource is read and parsed inside LoadAsync, so onDone runs
 * before that call returns, while a web table is polled over frames in GetInstruction. Both routes
 * end in Finish, for failures too.
 */
#include "localization/LoadableLangText.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "framework/SceneLoader.h"
#include "localization/Languages.h"

namespace Zell::Localization {

// For French and json, a resource path "Texts/" becomes "Texts/French", and a web path ending in
// "texts_" ends in "texts_French.json". The Obsolete format gets neither the language nor an
// extension.
std::string LoadableLangText::MakeIdentifier(const std::string& path, TextFormat format, Language target_lang) {
  std::string id = path;
  if (target_lang != Language::None && format != TextFormat::Obsolete) id += LanguageName(target_lang);
  if (id.starts_with("http")) {
    if (format == TextFormat::xml) id += xml_format;
    else if (format == TextFormat::json) id += json_format;
  }
  return id;
}

LoadableLangText::LoadableLangText(const std::string& path, TextFormat format_, DoneHandler onDone_, Language target_lang_)
    : LoadableObject(MakeIdentifier(path, format_, target_lang_)),
      format(format_),
      target_lang(target_lang_),
      onDone(std::move(onDone_)),
      in_resources(!identifier().starts_with("http")) {}

float LoadableLangText::progress() const {
  // No byte counts: a repeating ramp over each second of game time while the download runs.
  if (isDone()) return 1.0f;
  // At 12.25 seconds this gives 0.25, and at 13 it drops back to 0, so callers must not expect
  // progress to only grow.
  double t = eng::Time::time();
  return static_cast<float>(t - std::floor(t));
}

void LoadableLangText::Load(Scenes preload_scene) {
  if (!in_resources && SceneLoader::IsSceneActive(eng::enumName(preload_scene))) {
    // shared_from_this needs an owning shared_ptr, so a loader created on the stack or with plain
    // new cannot take this path.
    SceneLoader::AddLoadable(std::static_pointer_cast<LoadableLangText>(shared_from_this()));
    LoadableObject::LoadAsync();
    return;
  }
  LoadAsync();
}

void LoadableLangText::LoadAsync() {
  if (!in_resources) {
    SetNecessaryAll();
    LoadableObject::LoadAsync();
    return;
  }
  auto text = eng::Resources::loadText(identifier());
  if (!text) {
    eng::log::warning("LoadableLangText: the text resource \"" + identifier() + "\" does not exist");
    Finish(nullptr, false);
    return;
  }
  std::shared_ptr<LocalizationText> table;
  bool ok = LocalizationText::TryParse(*text, format, table, LanguageName(target_lang));
  if (!ok)
    eng::log::error("LoadableLangText: the resource \"" + identifier() + "\" is not a text table in the " +
                    std::string(eng::enumName(format)) + " format");
  Finish(std::move(table), ok);
}

eng::Routine LoadableLangText::GetInstruction() {
  // A Fetcher that is set wins over the default; the local copy stays valid if the static one is
  // replaced while this routine waits.
  TextFetcher fetch = Fetcher ? Fetcher : DefaultFetcher();
  std::unique_ptr<TextRequest> request = fetch(identifier());
  if (!request) {
    eng::log::error("LoadableLangText: the request for " + identifier() + " could not start");
    Finish(nullptr, false);
    co_return;
  }
  while (!request->isDone()) co_await eng::wait::nextFrame();
  std::shared_ptr<LocalizationText> table;
  bool ok = false;
  const std::string error = request->error();
  const long status = request->status();
  // The transport error is tested first because a request without an answer has status 0, which
  // the test for 400 and above would let through.
  if (!error.empty()) {
    eng::log::error("LoadableLangText: download of " + identifier() + " failed: " + error);
  } else if (status >= 400) {
    eng::log::error("LoadableLangText: download of " + identifier() + " failed: HTTP " + std::to_string(status));
  } else if (request->body().empty()) {
    eng::log::error("LoadableLangText: download of " + identifier() + " returned nothing");
  } else {
    ok = LocalizationText::TryParse(request->body(), format, table, LanguageName(target_lang));
    if (!ok)
      eng::log::error("LoadableLangText: " + identifier() + " is not a text table in the " +
                      std::string(eng::enumName(format)) + " format");
  }
  // The finished request is released before onDone runs, so its body is not kept in memory during
  // the handler.
  request.reset();
  Finish(std::move(table), ok);
}

void LoadableLangText::Finish(std::shared_ptr<LocalizationText> table, bool success) {
  // Dropping the table here guarantees that a handler told of a failure gets a null table, even if
  // parsing had begun to fill one.
  if (!success) table.reset();
  if (onDone) onDone(std::move(table), success, target_lang);
}

}  // namespace Zell::Localization
