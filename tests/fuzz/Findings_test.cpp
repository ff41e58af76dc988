// Faults the fuzz harnesses found in the readers of outside data, each with the case that showed
// it: values of the wrong kind, and numbers that do not fit, are reported and left out, never
// thrown or converted out of range. (The inputs themselves are in the fuzz corpus, which the
// sanitizer build replays.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engagement/PromoSet.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"
#include "framework/ProjectSettings.h"
#include "tests/support/LogLines.h"

namespace {

using Errors = fbtest::LogLines;

}  // namespace

TEST(FuzzFindingsTest, AClipWithValuesOfTheWrongKindIsReadWithoutThem) {
  Errors errors;
  auto j = nlohmann::json::parse(R"({"name": 5, "loop": "yes", "length": 1e300,
    "curves": [{"property": "position.x", "path": 3, "keys": [[0, 1]]},
               {"property": "position.x", "keys": [[1e300, 1], [0, 2]]},
               {"property": "position.y", "keys": [[0, 1e300]]},
               {"property": "position.z", "keys": [[0, 1], [2, 3]]}],
    "events": [{"time": 1e300, "function": "F"}, {"time": 0.5, "function": "G"}]})");
  std::shared_ptr<eng::anim::AnimationClip> clip;
  ASSERT_NO_THROW(clip = eng::anim::AnimationClip::fromJson(j, "Anim/Case"));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "Case");
  EXPECT_FALSE(clip->loop);
  ASSERT_EQ(clip->curves.size(), 1u);
  EXPECT_EQ(clip->curves[0].property, "position.z");
  ASSERT_EQ(clip->events.size(), 1u);
  EXPECT_EQ(clip->events[0].function, "G");
  EXPECT_FLOAT_EQ(clip->length, 2.0f);
  for (const char* e : {"\"name\" must be a string", "\"loop\" must be true or false", "\"path\" must be a string",
                        "\"length\" must be a positive number", "an event needs"})
    EXPECT_TRUE(errors.has(e)) << e;
}

TEST(FuzzFindingsTest, AControllerWithValuesOfTheWrongKindIsReadWithoutThem) {
  Errors errors;
  auto j = nlohmann::json::parse(R"({
    "parameters": [{"name": "a", "type": 5}, {"name": "b", "type": "bool", "default": "x"}],
    "states": [{"name": "s", "speed": "fast"}, {"name": "t", "speed": 1e300}],
    "transitions": [{"from": 7, "to": "t"},
                    {"from": "s", "to": "t", "conditions": [{"bool": "b", "is": "yes"}], "exit_time": 1e300,
                     "has_exit_time": 2, "to_self": "no"}]})");
  std::shared_ptr<eng::anim::AnimatorController> c;
  ASSERT_NO_THROW(c = eng::anim::AnimatorController::fromJson(j, "Animators/Case"));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->parameters.size(), 1u);  // "a" has a type that is no name
  EXPECT_FALSE(c->parameters[0].default_value);
  ASSERT_EQ(c->states.size(), 2u);
  EXPECT_FLOAT_EQ(c->states[0].speed, 1.0f);
  EXPECT_FLOAT_EQ(c->states[1].speed, 1.0f);
  ASSERT_EQ(c->transitions.size(), 1u);  // the one "from" a number is left out
  EXPECT_TRUE(c->transitions[0].conditions[0].expected);
  for (const char* e : {"unknown type", "\"default\" must be true or false", "\"speed\" must be a number",
                        "\"from\" must be a state name", "a value of the wrong kind"})
    EXPECT_TRUE(errors.has(e)) << e;
}

TEST(FuzzFindingsTest, PromoDatesBeyondTheClockAreNoDates) {
  using Zell::Engagement::ParsePromoDate;
  for (const char* text : {"5.12.5026 13:02:03", "12/25/7026 1:02:03 AM", "9999-12-25T01:02:03Z", "2263-01-01T00:00:00Z"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParsePromoDate(text).has_value());
  }
  auto fixed = ParsePromoDate("2026-12-25T01:02:03Z");
  ASSERT_TRUE(fixed);
  EXPECT_EQ(Zell::Engagement::FormatPromoDate(*fixed), "2026-12-25T01:02:03Z");
}

TEST(FuzzFindingsTest, ProjectSettingsEntriesOfTheWrongKindAreSkipped) {
  Errors errors;
  auto j = nlohmann::json::parse(R"({"android_provider_settings": [{"paramIndex": "one", "param": 2}, 5,
                                                                   {"paramIndex": 3, "param": "p", "value": "v"}]})");
  Zell::ProjectSettingsContainer settings;
  ASSERT_NO_THROW(settings.readFrom(j));
  ASSERT_EQ(settings.android_provider_settings.size(), 1u);
  EXPECT_EQ(settings.android_provider_settings[0].paramIndex, 3);
  EXPECT_EQ(settings.android_provider_settings[0].value, "v");
  EXPECT_TRUE(errors.has("an entry of \"android_provider_settings\""));
}

namespace {
std::string corpusFile(const char* target, const char* name) {
  std::ifstream in(std::filesystem::path(FB_FUZZ_CORPUS) / target / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST(FuzzFindingsTest, APngWhoseChunkRunsPastTheEndIsRefusedBeforeDecoding) {
  // From memory, the decoder warned about this chunk for ever: a downloaded icon froze the game.
  const std::string bytes = corpusFile("image_download", "finding-png-chunk-past-end");
  ASSERT_GT(bytes.size(), 8u);
  std::string error;
  EXPECT_EQ(eng::Sprite::decode("icon", bytes, &error), nullptr);
  EXPECT_NE(error.find("broken PNG: chunk bKGD runs past the end"), std::string::npos) << error;

  // A whole PNG still decodes, and one cut short is refused.
  const std::string good = corpusFile("image", "water.png");
  ASSERT_GT(good.size(), 64u);
  EXPECT_NE(eng::Sprite::decode("water", good, &error), nullptr) << error;
  EXPECT_EQ(eng::Sprite::decode("cut", std::string_view(good).substr(0, good.size() / 2), &error), nullptr);

  // Other formats are not decoded from outside bytes: this image header asked for terabytes.
  const std::string xcf = corpusFile("image_download", "finding-xcf-huge-size");
  ASSERT_FALSE(xcf.empty());
  EXPECT_EQ(eng::Sprite::decode("icon", xcf, &error), nullptr);
  EXPECT_EQ(error, "not a PNG or JPEG image");
}

TEST(FuzzFindingsTest, AClipHeaderClaimingMoreThanItsFileCanHoldIsNotBelieved) {
  // The header claimed a length that asked for petabytes of samples once the clip was played.
  const eng::testing::TempDir dir("fb-findings-ogg");
  const auto file = dir / "clip.ogg";
  {
    const std::string bytes = corpusFile("sound_file", "finding-huge-ogg-length");
    ASSERT_GT(bytes.size(), 100u);
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::string error;
  EXPECT_EQ(eng::AudioClip::readHeader(file, &error), nullptr);
  EXPECT_NE(error.find("claims a length its file cannot hold"), std::string::npos) << error;
}
