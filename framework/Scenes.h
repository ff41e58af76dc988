/*
 * Fixes a number for each scene and pairs it with a name, so that code can pass scenes as values
 * and still find them by text. The enum and the FB_ENUM_NAMES table at the end are two separate
 * lists that have to be changed together. sceneName goes from value to text; sceneFromName scans
 * the table and gives an empty optional when nothing matches.
 */
#pragma once
// Every scene of the game; a value's name is the scene's name in the build.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/ComponentRegistry.h"

namespace Zell {

// The numbers are explicit and skip 1, so a new scene can be added without shifting the others.
enum class Scenes : std::int32_t {
  // None has a table entry too, so sceneFromName("none") returns this value and not an empty
  // optional; a caller that needs a real scene has to test for both.
  None = 0,
  HomeADSBox = 2,
  MainMenu = 3,
  NewAdsDemo = 4,
  RateMeScene = 5,
  TestMenu = 6,
  CharacterSelection = 7,
  hp_g1_s1 = 8,
  hp_g2_s1 = 9,
  hp_g2_s2 = 10,
  hp_g2_s3 = 11,
  hp_g2_s4 = 12,
  hp_g3_s1 = 13,
  hp_g4_s1 = 14,
  hp_g5_s1 = 15,
  mj_g6_s1 = 16,
  mj_g7_s1 = 17,
  mj_g7_s2 = 18,
  mj_g8_s1 = 19,
  mj_g8_s2 = 20,
  mj_g9_s1 = 21,
  gee_g10_s1 = 22,
  gee_g10_s2 = 23,
  gee_g10_s3 = 24,
  gee_g11_s1 = 25,
  gee_g11_s2 = 26,
  gee_g11_s3 = 27,
  gee_g12_s1 = 28,
  gee_g12_s2 = 29,
  gee_g12_s3 = 30,
  gee_g12_s4 = 31,
  gee_g12_s5 = 32,
  // The capital L is part of the text sceneName returns, so an exact comparison with "leo15_0"
  // fails, while sceneFromName accepts either case.
  Leo15_0 = 33,
  leo15_1 = 34,
  leo16_1 = 35,
  leo16_2 = 36,
  leo17_1 = 37,
  leo17_2 = 38,
  leo17_3 = 39,
  leo17_4 = 40,
  leo18_0 = 41,
  leo18_1 = 42,
  leo18_2 = 43,
  ChoosBithday = 44,
  NotifyTest = 45,
  PopularTestLight = 46,
  Circus = 47,
};

// The value's name ("MainMenu"); "" for a number that is not a value.
std::string_view sceneName(Scenes scene);
// The value whose name equals `name`, ignoring case.
std::optional<Scenes> sceneFromName(std::string_view name);

}  // namespace Zell

// Stands outside the namespace, hence the full names. A scene missing from this list cannot be
// found by sceneFromName, even if the enum has it. For example, "LEO17_2" matches the "leo17_2"
// entry and yields 38.
FB_ENUM_NAMES(Zell::Scenes, {Zell::Scenes::None, "None"}, {Zell::Scenes::HomeADSBox, "HomeADSBox"},
              {Zell::Scenes::MainMenu, "MainMenu"}, {Zell::Scenes::NewAdsDemo, "NewAdsDemo"},
              {Zell::Scenes::RateMeScene, "RateMeScene"}, {Zell::Scenes::TestMenu, "TestMenu"},
              {Zell::Scenes::CharacterSelection, "CharacterSelection"}, {Zell::Scenes::hp_g1_s1, "hp_g1_s1"},
              {Zell::Scenes::hp_g2_s1, "hp_g2_s1"}, {Zell::Scenes::hp_g2_s2, "hp_g2_s2"},
              {Zell::Scenes::hp_g2_s3, "hp_g2_s3"}, {Zell::Scenes::hp_g2_s4, "hp_g2_s4"},
              {Zell::Scenes::hp_g3_s1, "hp_g3_s1"}, {Zell::Scenes::hp_g4_s1, "hp_g4_s1"},
              {Zell::Scenes::hp_g5_s1, "hp_g5_s1"}, {Zell::Scenes::mj_g6_s1, "mj_g6_s1"},
              {Zell::Scenes::mj_g7_s1, "mj_g7_s1"}, {Zell::Scenes::mj_g7_s2, "mj_g7_s2"},
              {Zell::Scenes::mj_g8_s1, "mj_g8_s1"}, {Zell::Scenes::mj_g8_s2, "mj_g8_s2"},
              {Zell::Scenes::mj_g9_s1, "mj_g9_s1"}, {Zell::Scenes::gee_g10_s1, "gee_g10_s1"},
              {Zell::Scenes::gee_g10_s2, "gee_g10_s2"}, {Zell::Scenes::gee_g10_s3, "gee_g10_s3"},
              {Zell::Scenes::gee_g11_s1, "gee_g11_s1"}, {Zell::Scenes::gee_g11_s2, "gee_g11_s2"},
              {Zell::Scenes::gee_g11_s3, "gee_g11_s3"}, {Zell::Scenes::gee_g12_s1, "gee_g12_s1"},
              {Zell::Scenes::gee_g12_s2, "gee_g12_s2"}, {Zell::Scenes::gee_g12_s3, "gee_g12_s3"},
              {Zell::Scenes::gee_g12_s4, "gee_g12_s4"}, {Zell::Scenes::gee_g12_s5, "gee_g12_s5"},
              {Zell::Scenes::Leo15_0, "Leo15_0"}, {Zell::Scenes::leo15_1, "leo15_1"},
              {Zell::Scenes::leo16_1, "leo16_1"}, {Zell::Scenes::leo16_2, "leo16_2"},
              {Zell::Scenes::leo17_1, "leo17_1"}, {Zell::Scenes::leo17_2, "leo17_2"},
              {Zell::Scenes::leo17_3, "leo17_3"}, {Zell::Scenes::leo17_4, "leo17_4"},
              {Zell::Scenes::leo18_0, "leo18_0"}, {Zell::Scenes::leo18_1, "leo18_1"},
              {Zell::Scenes::leo18_2, "leo18_2"}, {Zell::Scenes::ChoosBithday, "ChoosBithday"},
              {Zell::Scenes::NotifyTest, "NotifyTest"}, {Zell::Scenes::PopularTestLight, "PopularTestLight"},
              {Zell::Scenes::Circus, "Circus"});
