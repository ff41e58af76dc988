// mj_g7_s1 (g1_s2_MJ): pictures drawn by joining numbered markers with the pencil of their colour;
// mj_g7_s2: the card is ready and the children run off.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Gestures.h"
#include "engine/tween/Tween.h"
#include "game/scenes/drawing/Drawing.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

void g1_s2_MJ::start() {
  Say("mh-63");
  current_image_to_draw = 0;
  SpawnImage();
}

DrawByPoints* g1_s2_MJ::current() const {
  return DrawByPoint ? DrawByPoint->getComponent<DrawByPoints>() : nullptr;
}

void g1_s2_MJ::SpawnImage() {
  if (auto* d = current()) d->setEnabled(false);  // the finished picture stays on screen
  if (current_image_to_draw >= static_cast<int>(images.size())) {
    StartNextScene();
    return;
  }
  eng::GameObject* tmpl = images[current_image_to_draw].get();
  ++current_image_to_draw;
  if (!tmpl || !tmpl->getComponent<DrawByPoints>()) {
    eng::log::error("g1_s2_MJ: picture " + std::to_string(current_image_to_draw - 1) +
                    " is missing or has no DrawByPoints; it is left out");
    SpawnImage();
    return;
  }
  eng::GameObject* copy = eng::GameObject::instantiate(*tmpl, tmpl->parent(), true);
  copy->setActive(true);
  DrawByPoint = copy;
  auto* d = copy->getComponent<DrawByPoints>();
  need_color = d->right_color;
  d->selected_color = [this] { return pencil_color; };
  d->remark_playing = [this] { return is_error; };
  d->wrong_color = [this] { TessaSay(); };
  d->finished = [this](DrawByPoints&) { SpawnImage(); };
}

void g1_s2_MJ::TessaSay() {
  is_error = true;
  const std::string& clip = wrong_pencil_sounds[eng::Random::range(0, static_cast<int>(wrong_pencil_sounds.size()))];
  Step("ErrorOver", Say(clip), &g1_s2_MJ::ErrorOver);
}

void g1_s2_MJ::ErrorOver() { is_error = false; }

void g1_s2_MJ::StartNextScene() { Step("LoadNextScene", 0.4, &g1_s2_MJ::LoadNextScene); }
void g1_s2_MJ::LoadNextScene() {
  // With nothing to draw the request comes while the scene is still fading in, and the loader
  // would refuse it: ask again once the fade is over.
  if (Zell::SceneLoader::in_transition()) {
    Step("LoadNextScene", 0.1, &g1_s2_MJ::LoadNextScene);
    return;
  }
  GoNext(Zell::Scenes::mj_g7_s2, {"Mg_g3"});
}

// ---------------------------------------------------------------- the pencil box

void TakeColorPencil::start() {
  rest_scale = transform().localScale();
  if (pencil_selection) pencil_selection->setActive(false);
}

void TakeColorPencil::update() {
  auto* scene = g1_s2_MJ::instance.get();
  if (!scene) return;
  if (scene->need_color == pencil_color && !tip) {
    tw::scale(gameObject(), 2.2f, 0.5f).loops(-1, eng::tween::LoopType::Yoyo);
    tip = true;
  } else if (scene->need_color != pencil_color && tip && !firstTap) {
    // No longer needed and never taken (a first picture of colour 0 drawn before any pencil).
    tw::killTarget(gameObject());
    transform().setLocalScale(rest_scale);
    tip = false;
  }
}

void TakeColorPencil::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (!e.pickedObject() || e.pickedTag != "pencil") return;
    auto* scene = g1_s2_MJ::instance.get();
    if (!scene) return;
    if (!e.picks(gameObject())) {
      if (firstTap) {
        tip = false;
        firstTap = false;
        // Back to its size in the box once another pencil is in the hand.
        tw::killTarget(gameObject());
        tw::scale(gameObject(), rest_scale, 0.3f);
      }
      if (pencil_selection) pencil_selection->setActive(false);
      return;
    }
    scene->pencil_color = pencil_color;
    if (pencil_selection) pencil_selection->setActive(true);
    if (scene->need_color == pencil_color) {
      tw::killTarget(gameObject());
      tw::scale(gameObject(), 2.0f, 0.5f);
      tip = true;
      firstTap = true;
    }
  });
}

// ---------------------------------------------------------------- the card is ready

void mj_g7_s2::start() {
  trigger(Tessa_anim, "idle_talk");
  Step("RunOff", Say("hp-30"), &mj_g7_s2::RunOff);
}

void mj_g7_s2::RunOff() {
  if (Ririre) {
    eng::Vec3 s = Ririre->transform().localScale();
    Ririre->transform().setLocalScale({-s.x, s.y, s.z});
  }
  trigger(Tessa_anim, "run");
  trigger(Ririre_anim, "run");
  tw::moveX(Tessa, -12, 1.7f).ease(Ease::Linear);
  tw::moveX(Ririre, -12, 1.6f).ease(Ease::Linear);
  Step("StartNextScene", 2, &mj_g7_s2::StartNextScene);
}

void mj_g7_s2::StartNextScene() { Step("LoadNextScene", 0.4, &mj_g7_s2::LoadNextScene); }
void mj_g7_s2::LoadNextScene() { GoNext(Zell::Scenes::mj_g8_s1); }

}  // namespace game

FB_COMPONENT(game::g1_s2_MJ, "g1_s2_MJ") {
  using S = game::g1_s2_MJ;
  r.field("images", &S::images)
      .field("pencil_color", &S::pencil_color)
      .field("wrong_pencil_sounds", &S::wrong_pencil_sounds);
}
FB_COMPONENT(game::TakeColorPencil, "TakeColorPencil") {
  using P = game::TakeColorPencil;
  r.field("pencil_color", &P::pencil_color).field("pencil_selection", &P::pencil_selection);
}
FB_COMPONENT(game::mj_g7_s2, "mj_g7_s2") {
  using S = game::mj_g7_s2;
  r.field("Tessa", &S::Tessa).field("Ririre", &S::Ririre).field("Tessa_anim", &S::Tessa_anim).field("Ririre_anim", &S::Ririre_anim);
}
