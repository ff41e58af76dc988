// gee_g11_s2: the torn flag. The pieces lie shuffled; the child drags each onto its slot. A piece in
// its slot stays there, and once all six are in, the whole flag shows.

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics2D.h"
#include "engine/tween/Presentation.h"
#include "game/scenes/flags/Flags.h"

namespace game {

namespace tw = eng::tween;

namespace {
constexpr int kPieceCount = 6;
constexpr std::uint32_t kSlotLayerMask = 1;  // slots lie on the default layer; pieces do not

void setOrder(eng::GameObject* piece, int order) {
  if (auto* r = piece ? piece->getComponent<eng::SpriteRenderer>() : nullptr) r->setSortingOrder(order);
}
}  // namespace

void gee_g11_s2::start() {
  Shuffle();
  StartGatherFlag();
  Step("Intro", 0.4, &gee_g11_s2::Intro);
}

void gee_g11_s2::onEnable() {
  SceneScript::onEnable();
  eng::gestures::onDragStart(this, [this](const eng::TouchEvent& e) { OnDragStart(e); });
  eng::gestures::onDrag(this, [this](const eng::TouchEvent& e) { OnDrag(e); });
  eng::gestures::onDragEnd(this, [this](const eng::TouchEvent& e) { OnDragEnd(e); });
}

// The pieces trade places: each takes one of the recorded positions, none taken twice.
void gee_g11_s2::Shuffle() {
  flag_pieces_pos.clear();
  for (auto& p : flag_pieces)
    if (p) flag_pieces_pos.push_back(p->transform().position());
  std::vector<eng::Vec3> free = flag_pieces_pos;
  for (auto& p : flag_pieces) {
    if (!p || free.empty()) continue;
    auto k = static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(free.size())));
    p->transform().setPosition(free[k]);
    free.erase(free.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

// Each call adds a hint schedule: the scene starts one at once and one after Ririre's line, so
// until the first drag the hint can come twice in 10 s.
void gee_g11_s2::StartGatherFlag() {
  current_stage = gather_flag;
  StepRepeating("HintFlag", 10, 10, &gee_g11_s2::HintFlag);
}

void gee_g11_s2::Intro() {
  float line = Say("hp-48");
  talking_until_ = eng::Time::time() + line;
  Step("Intro2", line, &gee_g11_s2::Intro2);
}

void gee_g11_s2::Intro2() {
  float line = Say("j-10");
  talking_until_ = eng::Time::time() + line;
  Step("StartGatherFlag", line, &gee_g11_s2::StartGatherFlag);
}

// A hint that falls due while Tessa or Ririre still explains the puzzle is left out: it never talks
// over their lines.
void gee_g11_s2::HintFlag() {
  if (eng::Time::time() < talking_until_) return;
  Say("hp-49");
}

bool gee_g11_s2::placed(const eng::GameObject* piece) const {
  return std::any_of(placed_.begin(), placed_.end(), [piece](const auto& h) { return h.get() == piece; });
}

eng::GameObject* gee_g11_s2::draggable(const eng::TouchEvent& e) const {
  eng::GameObject* go = e.pickedObject();
  if (!go || e.pickedTag != "pencil" || placed(go)) return nullptr;
  return go;
}

void gee_g11_s2::OnDragStart(const eng::TouchEvent& e) {
  if (current_stage != gather_flag || !e.picked) return;
  StopTalking();
  talking_until_ = 0;
  Cancel("HintFlag");
  Cancel("StartGatherFlag");  // a drag during Ririre's line: that line's schedule is not added later
  eng::GameObject* piece = draggable(e);
  dragged_ = piece;
  start_pos = e.pickedObject()->transform().position();
  pos = e.world;
}

void gee_g11_s2::OnDrag(const eng::TouchEvent& e) {
  if (current_stage != gather_flag) return;
  eng::GameObject* piece = dragged_.get();
  if (!piece || !e.picks(piece)) return;
  setOrder(piece, 2);
  pos = {e.world.x, e.world.y, 0};
  piece->transform().setPosition(pos);
}

void gee_g11_s2::OnDragEnd(const eng::TouchEvent& e) {
  if (current_stage != gather_flag || !e.picked) return;
  eng::GameObject* piece = dragged_.get();
  dragged_ = nullptr;
  if (piece && e.picks(piece)) {
    setOrder(piece, 1);
    eng::Collider2D* slot = eng::Physics2D::overlapPoint({e.world.x, e.world.y}, kSlotLayerMask);
    const std::string& slot_name = slot ? slot->gameObject()->name() : std::string();
    if (slot && slot_name.size() > 4) {
      const std::string key = slot_name.substr(4, 1);
      eng::log::info("coll.name.Substring(4, 1)= " + key);
      if (piece->name() == key) {
        piece->transform().setPosition(slot->gameObject()->transform().position());
        placed_.push_back(piece);
        ++flag_pieces_count;
        if (flag_pieces_count >= kPieceCount) {
          Finish();
          return;
        }
      } else {
        piece->transform().setPosition(start_pos);
      }
    } else {
      piece->transform().setPosition(start_pos);
    }
  }
  StepRepeating("HintFlag", 10, 10, &gee_g11_s2::HintFlag);
}

void gee_g11_s2::Finish() {
  if (finished_) return;
  finished_ = true;
  current_stage = DoNothing;
  Cancel("HintFlag");
  Cancel("StartGatherFlag");
  for (auto& p : flag_pieces)
    if (p) p->setActive(false);
  if (auto* f = full_flag.get()) {
    f->setSortingOrder(2);
    tw::color(f, eng::Color{1, 1, 1, 1}, 1);
  }
  Step("StartNextScene", 1.5, &gee_g11_s2::StartNextScene);
}

void gee_g11_s2::StartNextScene() { Step("LoadNextScene", 0.4, &gee_g11_s2::LoadNextScene); }

void gee_g11_s2::LoadNextScene() { GoNext(Zell::Scenes::gee_g11_s3, {"Gee_g3"}); }

}  // namespace game

FB_COMPONENT(game::FlagPiece, "FlagPiece") {}

FB_COMPONENT(game::gee_g11_s2, "gee_g11_s2") {
  using S = game::gee_g11_s2;
  r.field("current_stage", &S::current_stage)
      .field("flag_pieces", &S::flag_pieces)
      .field("full_flag", &S::full_flag)
      .field("flag_pieces_count", &S::flag_pieces_count);
}
