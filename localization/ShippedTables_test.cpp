// The text tables shipped with the game: one per offered language, each with every key the
// framework's texts use.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "localization/LanguageText.h"
#include "localization/Languages.h"
#include "localization/LocalizationText.h"
#include "BuildPaths.h"

using namespace Zell::Localization;

namespace {

// The assets in the source tree, not the test fixtures, so this test checks the data that players
// get.
std::filesystem::path sourceResources() { return std::filesystem::path(FB_SOURCE_ASSETS) / "resources"; }

// A file that cannot be opened gives an empty string, which then fails in the parse that follows.
// Binary mode keeps the bytes as they are on disk.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The framework's menu texts beside the aliases of LanguageText.
const char* kMenuKeys[] = {"quit_question", "yes", "no", "pause", "resume", "sound_on", "sound_off"};

}  // namespace

// Reads the path and the languages from the settings asset and then checks one table per listed
// language, so a language added there without its file fails here.
TEST(ShippedTables, EveryOfferedLanguageHasACompleteTable) {
  auto settings = nlohmann::json::parse(readFile(sourceResources() / "ProjectSettings.json"), nullptr, false);
  ASSERT_TRUE(settings.is_object());
  ASSERT_EQ(settings.value("locale_text_format", ""), "json");
  const std::string path = settings.value("locale_text_path", "");
  std::vector<std::string> languages = settings.value("available_languages", std::vector<std::string>{});
  // Compared as sets, so the order in the settings does not matter. A newly offered language has
  // to be added to this list too.
  EXPECT_EQ(std::set<std::string>(languages.begin(), languages.end()),
            (std::set<std::string>{"Chinese", "English", "French", "Portuguese", "Russian", "Spanish"}));

  std::vector<std::string> keys;
  // Taken from the registered names of the enumeration, so a new alias is required in every table
  // without a change to this test.
  for (auto& [value, name] : eng::EnumNames<LanguageText::AliasNames>::table()) keys.emplace_back(name);
  keys.insert(keys.end(), std::begin(kMenuKeys), std::end(kMenuKeys));

  std::map<std::string, std::string> play_texts;
  for (const auto& lang : languages) {
    SCOPED_TRACE(lang);
    // The path is a file name prefix and not a folder: a value ending in "Text" gives a file
    // ending in "TextFrench.json" for French.
    auto file = sourceResources() / (path + lang + ".json");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    std::shared_ptr<LocalizationText> table;
    ASSERT_TRUE(LocalizationText::TryParse(readFile(file), TextFormat::json, table, lang));
    std::set<std::string> seen;
    for (const auto& entry : table->data) {
      // A lookup returns the first match, so the text of a repeated key could never be shown.
      EXPECT_TRUE(seen.insert(entry.key).second) << "key given twice: " << entry.key;
      EXPECT_FALSE(entry.text.empty()) << entry.key;
    }
    for (const auto& key : keys) EXPECT_TRUE(seen.contains(key)) << "missing key " << key;
    play_texts[lang] = (*table)["play_btn"];
  }
  // Real translations, not copies of one table.
  std::set<std::string> distinct;
  for (auto& [lang, text] : play_texts) distinct.insert(text);
  // The sizes agree only when no two languages share the same text for "play_btn".
  EXPECT_EQ(distinct.size(), play_texts.size());
}
