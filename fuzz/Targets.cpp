// The fuzz targets. Each feeds the bytes to one reader of outside data the way the game does, then
// uses what the reader gave back (samples the clip, runs the controller, looks a text up, saves the
// preferences again) so that a reader that accepts something it cannot hold shows it too.

#include "fuzz/Targets.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engagement/PromoSet.h"
#include "engagement/popularity/PopularityRating.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/ProjectSettings.h"
#include "localization/CSVReader.h"
#include "localization/LocalizationText.h"

namespace fb::fuzz {

namespace fs = std::filesystem;

namespace {

std::string text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// JSON as the game reads it (no exceptions; a broken document is discarded).
nlohmann::json json(const std::uint8_t* data, std::size_t size) {
  return nlohmann::json::parse(data, data + size, nullptr, false);
}

// A folder of our own for the targets that read files, emptied before each input.
const fs::path& scratch() {
  static const fs::path dir = eng::testing::HeadlessGame::makeTempDir("fb-fuzz");
  return dir;
}

void writeFile(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void clearScratch() {
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(scratch(), ec)) fs::remove_all(entry.path(), ec);
}

// Destroys what an input left in the active scene and lets the engine finish the frame.
void destroyAndStep(eng::GameObject* root) {
  if (root) eng::GameObject::destroy(root);
  eng::Engine::step();
}

// ---------------------------------------------------------------- scene files and templates

int sceneFile(const std::uint8_t* data, std::size_t size) {
  auto file = json(data, size);
  if (file.is_discarded() || !file.is_object()) return 0;
  auto scene = eng::SceneFileLoader::buildSceneFromJson("Fuzz", file, "Fuzz.json");
  return 0;
}

int sceneTemplate(const std::uint8_t* data, std::size_t size) {
  auto tree = json(data, size);
  if (tree.is_discarded()) return 0;
  eng::Template tmpl("Fuzz/Template", std::move(tree));
  // Instantiating wakes the copy: its components run awake and onEnable with the fields read.
  eng::GameObject* root = eng::SceneFileLoader::instantiate(tmpl);
  eng::Engine::step();
  destroyAndStep(root);
  return 0;
}

// ---------------------------------------------------------------- text tables

int textTable(const std::uint8_t* data, std::size_t size, Zell::Localization::TextFormat format) {
  std::shared_ptr<Zell::Localization::LocalizationText> table;
  if (!Zell::Localization::LocalizationText::TryParse(text(data, size), format, table, "English") || !table) return 0;
  for (const auto& entry : table->data) (void)(*table)[entry.key];
  (void)(*table)["no such key"];
  return 0;
}

int textJson(const std::uint8_t* data, std::size_t size) {
  return textTable(data, size, Zell::Localization::TextFormat::json);
}
int textXml(const std::uint8_t* data, std::size_t size) {
  return textTable(data, size, Zell::Localization::TextFormat::xml);
}
int textCsv(const std::uint8_t* data, std::size_t size) {
  for (const auto& row : Zell::Localization::CSVReader::Read(text(data, size)))
    for (const auto& [column, value] : row) (void)Zell::Localization::CSVReader::ToText(value);
  return textTable(data, size, Zell::Localization::TextFormat::Obsolete);
}

// ---------------------------------------------------------------- preferences

int prefs(const std::uint8_t* data, std::size_t size) {
  clearScratch();
  const fs::path own = eng::Prefs::file();
  const fs::path file = scratch() / "prefs.json";
  writeFile(file, data, size);
  eng::Prefs::open(file);
  (void)eng::Prefs::getInt("progress");
  (void)eng::Prefs::getFloat("volume");
  (void)eng::Prefs::getString("language");
  eng::Prefs::setInt("fuzz.progress", 1);
  if (eng::Prefs::save()) {
    // What was saved must read back whole.
    eng::Prefs::open(file);
    if (eng::Prefs::getInt("fuzz.progress") != 1) throw std::logic_error("prefs: a saved key did not read back");
  }
  eng::Prefs::open(own);
  clearScratch();
  return 0;
}

// ---------------------------------------------------------------- promo server answers

int promoSet(const std::uint8_t* data, std::size_t size) {
  auto set = Zell::Engagement::ParsePromoSet(text(data, size));
  if (!set) return 0;
  std::vector<float> weights;
  for (const auto& item : set->promo_set) {
    weights.push_back(static_cast<float>(item.app_weight));
    (void)Zell::Engagement::MarketBridge::WebAddress(Zell::Engagement::MarketBridge::GetAppMarketURL(item.app_alias));
  }
  std::mt19937 random(1);
  (void)Zell::Engagement::WeightedOrder(weights, random);
  if (!weights.empty()) (void)Zell::Engagement::WeightedChoice(weights, 0.5f);
  return 0;
}

int promoDate(const std::uint8_t* data, std::size_t size) {
  if (auto when = Zell::Engagement::ParsePromoDate(text(data, size)))
    (void)Zell::Engagement::FormatPromoDate(*when);
  return 0;
}

// The popularity data, from the data server or the copy stored on the device.
int popularity(const std::uint8_t* data, std::size_t size) {
  std::string error;
  if (auto d = Zell::Engagement::PopularityData::Parse(text(data, size), &error))
    (void)Zell::Engagement::PopularityRating::ClampDays(d->delayUpdateDays);
  return 0;
}

// ---------------------------------------------------------------- animation

int animClip(const std::uint8_t* data, std::size_t size) {
  auto j = json(data, size);
  if (j.is_discarded()) return 0;
  std::shared_ptr<const eng::anim::AnimationClip> clip = eng::anim::AnimationClip::fromJson(j, "Fuzz/Clip");
  if (!clip) return 0;
  const double times[] = {-1.0, 0.0, clip->length * 0.37, clip->length, clip->length * 2.5, 1e9};
  for (const auto& curve : clip->curves)
    for (double t : times) {
      int key = 0;
      (void)curve.sample(static_cast<float>(t), &key);
    }
  // Played on an object with a child, as a rig would be.
  eng::GameObject* root = eng::GameObject::create("FuzzRig");
  eng::GameObject* child = eng::GameObject::create("Head");
  child->setParent(root);
  {
    eng::anim::ClipRunner runner;
    runner.setClip(clip, *root);
    double last = 0;
    for (double t : times) {
      runner.sample(t);
      if (t >= last) runner.fireEvents(last, t, *root, [] { return true; }, "fuzz");
      last = std::max(last, t);
    }
  }
  destroyAndStep(root);
  return 0;
}

int animController(const std::uint8_t* data, std::size_t size) {
  auto j = json(data, size);
  if (j.is_discarded()) return 0;
  std::shared_ptr<const eng::anim::AnimatorController> controller =
      eng::anim::AnimatorController::fromJson(j, "Fuzz/Controller");
  if (!controller) return 0;
  eng::GameObject* root = eng::GameObject::create("FuzzRig");
  auto* animator = root->addComponent<eng::Animator>();
  animator->setController(controller);
  for (const auto& p : controller->parameters) {
    if (p.type == eng::anim::ParameterType::Trigger) animator->setTrigger(p.name);
    else animator->setBool(p.name, !animator->getBool(p.name));
    animator->advance(0.25f, 0.25f);
  }
  for (int i = 0; i < 8; ++i) animator->advance(1.0f / 60, 1.0f / 60);
  animator->advance(1e6f, 1e6f);
  for (const auto& s : controller->states) {
    animator->play(s.name, 0.5f);
    (void)animator->currentStateLength();
    (void)animator->normalizedTime();
    (void)animator->clipLength(s.name);
    animator->advance(0.5f, 0.5f);
  }
  destroyAndStep(root);
  return 0;
}

// ---------------------------------------------------------------- project settings

int projectSettings(const std::uint8_t* data, std::size_t size) {
  auto j = json(data, size);
  if (j.is_discarded()) return 0;
  Zell::ProjectSettingsContainer settings;
  settings.readFrom(j);
  return 0;
}

// ---------------------------------------------------------------- images and sounds

// The image reader takes files of a resource root: the bytes become a sprite's image in a root of
// our own, first in the search order.
template <typename Write>
void withSpriteRoot(Write write) {
  clearScratch();
  const auto roots = eng::Resources::roots();
  std::vector<fs::path> ours{scratch()};
  ours.insert(ours.end(), roots.begin(), roots.end());
  eng::Resources::setRoots(ours);
  write(scratch() / "resources" / "Sprites" / "Fuzz");
  eng::Sprite::clearCache();
  if (auto sprite = eng::Sprite::load("Sprites/Fuzz/image")) {
    (void)sprite->size();
    (void)sprite->image()->opaque();
  }
  eng::Sprite::clearCache();
  eng::Resources::setRoots(roots);
  clearScratch();
}

// A valid 1x1 image, for the target that fuzzes the sprite's settings beside it.
const std::uint8_t kTinyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d,
    0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

int image(const std::uint8_t* data, std::size_t size) {
  withSpriteRoot([&](const fs::path& dir) { writeFile(dir / "image.png", data, size); });
  return 0;
}

int spriteSettings(const std::uint8_t* data, std::size_t size) {
  withSpriteRoot([&](const fs::path& dir) {
    writeFile(dir / "image.png", kTinyPng, sizeof kTinyPng);
    writeFile(dir / "image.json", data, size);
  });
  return 0;
}

// Images that come as bytes (the promo icons downloaded); a decoded one is written as the icon cache does.
int imageDownload(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto sprite = eng::Sprite::decode("fuzz", std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!sprite) return 0;
  clearScratch();
  (void)sprite->writePng((scratch() / "icon.png").string(), &error);
  clearScratch();
  return 0;
}

void useClip(const std::shared_ptr<eng::AudioClip>& clip) {
  if (!clip) return;
  (void)clip->length();
  float sum = 0;
  for (float s : *clip->pcm()) sum += s;
  (void)sum;
  (void)clip->sample(clip->samples() - 1, clip->channels() - 1);
}

int soundWav(const std::uint8_t* data, std::size_t size) {
  std::string error;
  useClip(eng::AudioClip::decodeWav(std::span<const std::uint8_t>(data, size), "fuzz", &error));
  return 0;
}

// A clip file as the game opens it: its header first, the samples when they are needed.
int soundFile(const std::uint8_t* data, std::size_t size) {
  for (const char* name : {"clip.wav", "clip.ogg"}) {
    clearScratch();
    writeFile(scratch() / name, data, size);
    std::string error;
    useClip(eng::AudioClip::readHeader(scratch() / name, &error));
  }
  clearScratch();
  return 0;
}

int soundOgg(const std::uint8_t* data, std::size_t size) {
  std::string error;
  useClip(eng::AudioClip::decodeOgg(std::span<const std::uint8_t>(data, size), "fuzz", &error));
  return 0;
}

}  // namespace

const std::vector<Target>& targets() {
  static const std::vector<Target> all = {
      {"scene_file", sceneFile},         {"scene_template", sceneTemplate}, {"text_json", textJson},
      {"text_xml", textXml},             {"text_csv", textCsv},             {"prefs", prefs},
      {"promo_set", promoSet},           {"promo_date", promoDate},         {"anim_clip", animClip},
      {"anim_controller", animController}, {"image", image},                {"sprite_settings", spriteSettings},
      {"sound_wav", soundWav},           {"sound_ogg", soundOgg},           {"project_settings", projectSettings},
      {"image_download", imageDownload}, {"sound_file", soundFile},
      {"popularity", popularity},
  };
  return all;
}

void removeScratch() {
  std::error_code ec;
  fs::remove_all(scratch(), ec);
}

const Target* findTarget(std::string_view name) {
  for (const auto& t : targets())
    if (name == t.name) return &t;
  return nullptr;
}

}  // namespace fb::fuzz
