/*
 * Keeps the scene order of the four stories in one constant table and hands it out by reference.
 * In each story a link's next scene is the scene of the following link, and the last link leads to
 * CharacterSelection.
 */
#include "game/flow/StoryChains.h"

namespace game {

using S = Zell::Scenes;

const std::vector<StoryChain>& storyChains() {
  // Built once, on the first call, and alive until the program ends. A row's position must equal
  // its story number, because storyChain() looks it up by index. The clips and first scenes are
  // repeated in CharacterSelection::start(), so change both together.
  static const std::vector<StoryChain> chains = {
      {0, "hp-2", "hp-77",
       {{S::hp_g1_s1, S::hp_g2_s1, {"Hp_g1", "Hp_g2"}},
        {S::hp_g2_s1, S::hp_g2_s2, {}},
        {S::hp_g2_s2, S::hp_g2_s3, {}},
        {S::hp_g2_s3, S::hp_g2_s4, {}},
        {S::hp_g2_s4, S::hp_g3_s1, {"Hp_g3"}},
        {S::hp_g3_s1, S::hp_g4_s1, {"Hp_g4"}},
        {S::hp_g4_s1, S::hp_g5_s1, {"Hp_g5"}},
        {S::hp_g5_s1, S::CharacterSelection, {}}}},
      {1, "hp-18", "mh-66",
       {{S::mj_g6_s1, S::mj_g7_s1, {"Mg_g1", "Mg_g2"}},
        {S::mj_g7_s1, S::mj_g7_s2, {"Mg_g3"}},
        {S::mj_g7_s2, S::mj_g8_s1, {}},
        {S::mj_g8_s1, S::mj_g8_s2, {"Mg_g4"}},
        {S::mj_g8_s2, S::mj_g9_s1, {}},
        {S::mj_g9_s1, S::CharacterSelection, {}}}},
      {2, "hp-39", "j-15",
       {{S::gee_g10_s1, S::gee_g10_s2, {}},
        {S::gee_g10_s2, S::gee_g10_s3, {}},
        {S::gee_g10_s3, S::gee_g11_s1, {"Gee_g1", "Gee_g2"}},
        {S::gee_g11_s1, S::gee_g11_s2, {}},
        {S::gee_g11_s2, S::gee_g11_s3, {"Gee_g3"}},
        {S::gee_g11_s3, S::gee_g12_s1, {}},
        {S::gee_g12_s1, S::gee_g12_s2, {}},
        {S::gee_g12_s2, S::gee_g12_s3, {"Gee_g4"}},
        {S::gee_g12_s3, S::gee_g12_s4, {}},
        {S::gee_g12_s4, S::CharacterSelection, {}}}},
      {3, "hp-60", "dh-43",
       {{S::Leo15_0, S::leo15_1, {}},
        {S::leo15_1, S::leo16_1, {"Leo_g1", "Leo_g2"}},
        {S::leo16_1, S::leo16_2, {"Leo_g3"}},
        {S::leo16_2, S::leo17_1, {}},
        {S::leo17_1, S::leo17_2, {}},
        {S::leo17_2, S::leo17_3, {}},
        {S::leo17_3, S::leo17_4, {}},
        {S::leo17_4, S::leo18_0, {"Leo_g4"}},
        {S::leo18_0, S::leo18_1, {}},
        {S::leo18_1, S::leo18_2, {"Leo_g4"}},
        {S::leo18_2, S::CharacterSelection, {}}}},
  };
  return chains;
}

// at() throws std::out_of_range for an unknown story; -1 turns into a huge index and throws as
// well.
const StoryChain& storyChain(int story) { return storyChains().at(static_cast<std::size_t>(story)); }

}  // namespace game
