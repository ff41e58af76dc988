// Preferences: round trips, damaged files set aside, interrupted writes never lose the last save.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"

namespace fs = std::filesystem;
using eng::Prefs;

namespace {
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
// The error lines logged while it lives.
struct ErrorLog {
  std::vector<std::string> lines;
  int token = eng::log::addSink([this](eng::LogLevel l, std::string_view t) {
    if (l == eng::LogLevel::Error) lines.emplace_back(t);
  });
  ErrorLog() = default;
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;
  ~ErrorLog() { eng::log::removeSink(token); }
};
std::vector<fs::path> damagedCopies(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("prefs.json.damaged-") == 0) out.push_back(e.path());
  return out;
}
}  // namespace

TEST(PrefsTest, ValuesSurviveAReopenWithTheirTypes) {
  const eng::testing::TempDir dir;
  Prefs::open(dir / "prefs.json");
  Prefs::setInt("Hp_g1", 1);
  Prefs::setFloat("volumeFX", 0.25f);
  Prefs::setString("CurrentLanguage", "Chinese");
  Prefs::setInt("Gone", 7);
  Prefs::deleteKey("Gone");
  ASSERT_TRUE(Prefs::save());
  Prefs::open(dir / "prefs.json");
  EXPECT_EQ(Prefs::getInt("Hp_g1"), 1);
  EXPECT_FLOAT_EQ(Prefs::getFloat("volumeFX"), 0.25f);
  EXPECT_EQ(Prefs::getString("CurrentLanguage"), "Chinese");
  EXPECT_FALSE(Prefs::hasKey("Gone"));
  EXPECT_EQ(Prefs::getInt("volumeFX", -1), -1) << "a key of another type reads as the fallback";
  // Writing a key with another type replaces it.
  Prefs::setString("Hp_g1", "one");
  EXPECT_EQ(Prefs::getInt("Hp_g1", -5), -5);
}

TEST(PrefsTest, ADamagedFileIsSetAsideAndLogged) {
  struct Case {
    const char* name;
    const char* content;
  };
  for (auto c : {Case{"truncated", "{\"ints\": {\"Hp_g1\": 1"}, Case{"not an object", "[1, 2, 3]"},
                 Case{"binary junk", "\x01\x02\xff\xfe"}}) {
    const eng::testing::TempDir dir;
    writeFile(dir / "prefs.json", c.content);
    {
      ErrorLog errors;
      Prefs::open(dir / "prefs.json");
      EXPECT_EQ(errors.lines.size(), 1u) << c.name;
    }
    auto copies = damagedCopies(dir);
    ASSERT_EQ(copies.size(), 1u) << c.name;
    EXPECT_EQ(readFile(copies[0]), c.content) << c.name << ": the damaged file is kept as it was";
    EXPECT_FALSE(Prefs::hasKey("Hp_g1"));
    Prefs::setInt("Hp_g1", 1);
    EXPECT_TRUE(Prefs::save());
  }
}

TEST(PrefsTest, AnInterruptedWriteLeavesTheLastCompleteFile) {
  const eng::testing::TempDir dir;
  Prefs::open(dir / "prefs.json");
  Prefs::setInt("Mg_g1", 1);
  ASSERT_TRUE(Prefs::save());
  // A crash in the middle of the next save leaves a partial temporary file behind.
  writeFile(dir / "prefs.json.tmp", "{\"ints\": {\"Mg_g1\": 1, \"Mg_g2\"");
  Prefs::open(dir / "prefs.json");
  EXPECT_EQ(Prefs::getInt("Mg_g1"), 1);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
  EXPECT_TRUE(damagedCopies(dir).empty());

  // A save into a folder that cannot be written fails, says so, and keeps the store dirty.
  Prefs::open(dir / "missing-folder" / "prefs.json");
  Prefs::setInt("x", 1);
  EXPECT_FALSE(Prefs::save());
  EXPECT_TRUE(Prefs::dirty());
}

TEST(PrefsTest, ValuesThatDoNotFitAreLoggedAndKeptInACopyOfTheWholeFile) {
  struct Case {
    const char* name;
    const char* content;
    const char* unfit;  // the key whose value does not fit, named in the log; null: the file is sound
  };
  const Case cases[] = {
      {"integer too large", R"({"ints": {"Hp_g1": 1, "big": 4294967296}})", "big"},
      {"negative too large", R"({"ints": {"Hp_g1": 1, "low": -2147483649}})", "low"},
      {"text among integers", R"({"ints": {"Hp_g1": 1, "Mg_g1": "1"}})", "Mg_g1"},
      {"fraction among integers", R"({"ints": {"Hp_g1": 1, "half": 0.5}})", "half"},
      {"float too large", R"({"ints": {"Hp_g1": 1}, "floats": {"volumeFX": 1e300}})", "volumeFX"},
      {"number among texts", R"({"ints": {"Hp_g1": 1}, "strings": {"CurrentLanguage": 5}})", "CurrentLanguage"},
      {"section of another kind", R"({"ints": {"Hp_g1": 1}, "strings": ["English"]})", "strings"},
      {"unknown section", R"({"ints": {"Hp_g1": 1}, "extra": {"x": 1}})", "extra"},
      {"sound file", R"({"ints": {"Hp_g1": 1, "max": 2147483647}, "floats": {"volumeFX": 2}})", nullptr},
      {"whole float among integers", R"({"ints": {"Hp_g1": 1.0}})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const eng::testing::TempDir dir;
    writeFile(dir / "prefs.json", c.content);
    ErrorLog errors;
    Prefs::open(dir / "prefs.json");
    EXPECT_EQ(Prefs::getInt("Hp_g1"), 1) << "readable keys are read";
    auto copies = damagedCopies(dir);
    if (!c.unfit) {
      EXPECT_TRUE(errors.lines.empty());
      EXPECT_TRUE(copies.empty());
    } else {
      bool named = false;
      for (auto& e : errors.lines) named = named || e.find(std::string("\"") + c.unfit + "\"") != std::string::npos;
      EXPECT_TRUE(named) << "the value that does not fit is logged";
      EXPECT_FALSE(Prefs::hasKey(c.unfit)) << "a value that does not fit is not read as something else";
      ASSERT_EQ(copies.size(), 1u) << "the whole file is copied aside";
      EXPECT_EQ(readFile(copies[0]), c.content);
    }
    // The next save keeps every readable key, progress above all, and leaves the copy alone.
    Prefs::setInt("Hp_g2", 1);
    ASSERT_TRUE(Prefs::save());
    Prefs::open(dir / "prefs.json");
    EXPECT_EQ(Prefs::getInt("Hp_g1"), 1);
    EXPECT_EQ(Prefs::getInt("Hp_g2"), 1);
    EXPECT_EQ(damagedCopies(dir).size(), copies.size()) << "a reopened sound file is not copied again";
    if (c.unfit) {
      EXPECT_EQ(readFile(copies[0]), c.content) << "the copy is untouched by the save";
    }
  }
}

// Written behind the frame, saves reach the file in the order they were asked for; a save is traced
// as done only once it is on disk and only if no key changed since it was asked for; turning it off
// waits for what is queued, and a write that fails is reported when collected and written again by
// the next save.
TEST(PrefsTest, SavesWrittenBehindTheFrameAreTracedOnlyOnceTheirKeysAreOnDisk) {
  const eng::testing::TempDir dir;
  std::vector<int> traced;  // the save numbers of the "prefs_saved" lines
  const int token = eng::trace::addListener([&](const nlohmann::json& line) {
    if (line.value("ev", "") == "prefs_saved") traced.push_back(line.value("saves", -1));
  });
  auto onDisk = [&](const char* key) {
    auto json = nlohmann::json::parse(readFile(dir / "prefs.json"), nullptr, false);
    return json.is_object() ? json["ints"].value(key, 0) : 0;
  };
  Prefs::open(dir / "prefs.json");
  Prefs::setWriteBehind(true);
  ASSERT_TRUE(Prefs::writeBehind());

  Prefs::setInt("Hp_g1", 1);
  ASSERT_TRUE(Prefs::save());
  EXPECT_FALSE(Prefs::dirty());
  Prefs::setInt("Hp_g2", 1);
  ASSERT_TRUE(Prefs::save());
  Prefs::finishWrites();
  EXPECT_EQ(onDisk("Hp_g1"), 1);
  EXPECT_EQ(onDisk("Hp_g2"), 1);
  EXPECT_EQ(Prefs::saveCount(), 2);
  EXPECT_EQ(traced, (std::vector<int>{2})) << "the first write did not hold Hp_g2, set before it was done";

  // A key set after the save was asked for: the write is done, but not traced as holding it.
  Prefs::setInt("Hp_g3", 1);
  ASSERT_TRUE(Prefs::save());
  Prefs::setInt("Hp_g4", 1);
  Prefs::finishWrites();
  EXPECT_EQ(onDisk("Hp_g3"), 1);
  EXPECT_EQ(onDisk("Hp_g4"), 0);
  EXPECT_EQ(traced.size(), 1u);
  EXPECT_TRUE(Prefs::dirty());
  ASSERT_TRUE(Prefs::save());
  Prefs::setWriteBehind(false);  // waits for it
  EXPECT_EQ(onDisk("Hp_g4"), 1);
  EXPECT_EQ(traced, (std::vector<int>{2, 4}));

  // A write that fails is logged when collected; the store stays dirty for the next save.
  Prefs::open(dir / "missing-folder" / "prefs.json");
  Prefs::setWriteBehind(true);
  Prefs::setInt("x", 1);
  {
    ErrorLog errors;
    EXPECT_TRUE(Prefs::save()) << "only queued";
    Prefs::finishWrites();
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("failed"), std::string::npos);
  }
  EXPECT_TRUE(Prefs::dirty());
  EXPECT_EQ(Prefs::saveCount(), 0);
  Prefs::setWriteBehind(false);
  eng::trace::removeListener(token);
}
