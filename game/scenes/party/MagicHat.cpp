// hp_g4_s1: Papa's magic hat. Papa thinks of a toy, every child guesses one, and the child taps the
// guess that matches; seven right guesses end the game.

#include <numeric>

#include "audio/ClipRegistry.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/scenes/party/Party.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

namespace {

// Icon numbers 0 to 6. The same list serves two pools: answers, filled once in start, and
// kids_answers, refilled for each trick.
std::vector<int> allToys() {
  std::vector<int> v(7);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

float randomDelay(float lo, float hi) { return eng::Random::range(lo, hi); }

}  // namespace

// ---------------------------------------------------------------- the clouds

void TipCloud::awake() { gameObject()->transform().setLocalScale({0, 0, 0}); }

// The icon number is stored even when no sprite exists for it, because Guess compares
// current_answer_id and not the picture.
void TipCloud::StartShowTip(int icon) {
  current_answer_id = icon;
  if (auto* scene = hp_g4_s1::instance.get(); scene && icon >= 0 && icon < static_cast<int>(scene->tip_sprites.size())) {
    if (auto* r = tip_icon.get()) r->setSprite(scene->tip_sprites[static_cast<std::size_t>(icon)]);
  }
  tw::killTarget(gameObject());
  // The random delay staggers the clouds: each reaches full size between 1 and 1.5 s after the
  // call.
  tw::scale(gameObject(), 1, 0.5f).ease(Ease::OutBack).delay(randomDelay(0.5f, 1.0f));
}

// Runs twice in a trick for the clouds that were not tapped, first from Guess and then from
// AfterTrick; the second run finds them already at scale 0.
void TipCloud::StartHideTip() {
  tw::killTarget(gameObject());
  tw::scale(gameObject(), 0, 0.5f).ease(Ease::InBack).delay(randomDelay(0, 0.2f));
}

void MainTipCloud::awake() { gameObject()->transform().setLocalScale({0, 0, 0}); }

// The icon stays on until HideTip gets the same number, so right_answer_id must not change between
// PapaDigs and Guess.
void MainTipCloud::StartShowTip(int icon) {
  if (icon >= 0 && icon < static_cast<int>(tip_icons.size()) && tip_icons[static_cast<std::size_t>(icon)])
    tip_icons[static_cast<std::size_t>(icon)]->setActive(true);
  tw::killTarget(gameObject());
  tw::scale(gameObject(), 2, 0.5f).ease(Ease::OutBack);
}

// The icon goes off at once, while the cloud itself takes half a second to shrink.
void MainTipCloud::HideTip(int icon) {
  tw::killTarget(gameObject());
  tw::scale(gameObject(), 0, 0.5f).ease(Ease::InBack);
  if (icon >= 0 && icon < static_cast<int>(tip_icons.size()) && tip_icons[static_cast<std::size_t>(icon)])
    tip_icons[static_cast<std::size_t>(icon)]->setActive(false);
}

// ---------------------------------------------------------------- the tricks

void hp_g4_s1::start() {
  answers = allToys();
  for (auto& g : guests) trigger(g, "idle_sit");
  trigger(Hippo_papa_anim, "idle_talk_with_hat");
  // The value Say returns is the wait before the next step, so the hat comes off when that time
  // has passed.
  Step("PapaTakesOffHat", Say("dh-6"), &hp_g4_s1::PapaTakesOffHat);
}

void hp_g4_s1::PapaTakesOffHat() {
  trigger(Hippo_papa_anim, "takes_off_hat");
  // The hat follows the sweep of his arm down to the little table, upside down.
  if (auto* h = hat.get(); h && hat_on_table) {
    eng::Vec3 to = hat_on_table->transform().position();
    tw::move(h, to, 0.8f).ease(Ease::InOutSine).delay(0.35f);
    tw::rotate(h, {0, 0, 180}, 0.8f).ease(Ease::InOutSine).delay(0.35f);
  }
  // The hat needs 0.35 + 0.8 = 1.15 s to reach the table, so it has landed well before the first
  // trick starts.
  Step("StartTrick", 3, &hp_g4_s1::StartTrick);
}

void hp_g4_s1::StartTrick() {
  // ShowKidsTips takes icons out of this list, so it has to be full again before each trick.
  // NextTrick comes back here, which is why the hat moves only once.
  kids_answers = allToys();
  Step("PapaPatter", 0.5, &hp_g4_s1::PapaPatter);
}

void hp_g4_s1::PapaPatter() {
  trigger(Hippo_papa_anim, "idle_talk_with_hat_in_hand");
  // Relies on the upper bound of the integer range being exclusive: three lines give an index of
  // 0, 1 or 2.
  const std::string& patter = random_sounds[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(random_sounds.size())))];
  Step("PapaDigs", Say(patter), &hp_g4_s1::PapaDigs);
}

void hp_g4_s1::PapaDigs() {
  trigger(Hippo_papa_anim, "digs_in_hat");
  // Returning here queues no further step, so the scene would stand still. NextTrick prevents it
  // by leaving at seven right guesses; after three, for example, four toys remain.
  if (answers.empty()) {
    eng::log::error("hp_g4_s1: no toy left to think of");
    return;
  }
  // This is a position in answers, not an icon number. With answers {0, 2, 5, 6}, position 2 gives
  // toy 5. AfterTrick erases by this position, so answers must stay unchanged until then.
  current_icon_id = eng::Random::range(0, static_cast<int>(answers.size()));
  right_answer_id = answers[static_cast<std::size_t>(current_icon_id)];
  if (auto* cloud = main_tip_cloud.get()) cloud->StartShowTip(right_answer_id);
  Step("ShowKidsTips", 1, &hp_g4_s1::ShowKidsTips);
}

void hp_g4_s1::ShowKidsTips() {
  // Every cloud draws from all seven toys, so no two show the same one; with fewer than seven
  // clouds Papa's toy may be missing from them.
  for (auto& tip : tips) {
    // An eighth cloud would find the list used up and be passed over, keeping its old icon number.
    if (!tip || kids_answers.empty()) continue;
    auto k = static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(kids_answers.size())));
    int icon = kids_answers[k];
    kids_answers.erase(kids_answers.begin() + static_cast<std::ptrdiff_t>(k));
    tip->StartShowTip(icon);
  }
  // Opens the round for one guess; Guess closes it again.
  weCanTouchTheTips = true;
}

void hp_g4_s1::OnTap(const eng::TouchEvent& e) {
  if (e.pickedTag != "pencil" || !weCanTouchTheTips) return;
  auto* picked = e.pickedObject();
  auto* cloud = picked ? picked->getComponent<TipCloud>() : nullptr;
  // A tagged object without a TipCloud costs nothing: the round stays open, because only Guess
  // clears the flag.
  if (!cloud) return;
  Guess(*cloud);
}

// Settles the round at the moment of the tap. The verdict goes into wrightAnsver, which AfterTrick
// and GuestsReact read seconds later.
void hp_g4_s1::Guess(TipCloud& tapped) {
  ++guesses;
  int guess = tapped.current_answer_id;
  if (auto* cloud = main_tip_cloud.get()) cloud->HideTip(right_answer_id);
  for (auto& tip : tips)
    if (tip && tip.get() != &tapped) tip->StartHideTip();
  // The cloud may still be growing towards 1; that tween has to go or it would compete with the
  // one to 1.75.
  tw::killTarget(tapped.gameObject());
  tw::scale(tapped.gameObject(), 1.75f, 1).ease(Ease::OutElastic);
  wrightAnsver = guess == right_answer_id;
  weCanTouchTheTips = false;
  Step("ToyShows", 0.5, &hp_g4_s1::ToyShows);
}

void hp_g4_s1::ToyShows() {
  trigger(Hippo_papa_anim, "toy_shows");
  // Both steps count from this call, so the toy is on show for about 2 - 0.4 = 1.6 s before
  // AfterTrick hides it.
  Step("ItemAppears", 0.4, &hp_g4_s1::ItemAppears);
  Step("AfterTrick", 2, &hp_g4_s1::AfterTrick);
}

void hp_g4_s1::ItemAppears() {
  auto* item = item_in_hat.get();
  if (!item) return;
  if (auto* r = item->getComponent<eng::SpriteRenderer>();
      r && right_answer_id >= 0 && right_answer_id < static_cast<int>(tip_sprites.size()))
    r->setSprite(tip_sprites[static_cast<std::size_t>(right_answer_id)]);
  item->setActive(true);
  // Out of the hat: up from its rim with a little bounce.
  eng::Vec3 rest = item->transform().localPosition();
  // The resting height was read before this shift and is where the tween ends, so the toy does not
  // sink from trick to trick. With rest.y at 1 it starts at 0.2 and returns to 1.
  item->transform().setLocalPosition({rest.x, rest.y - 0.8f, rest.z});
  item->transform().setLocalScale({0.4f, 0.4f, 1});
  tw::moveLocalY(item, rest.y, 0.4f).ease(Ease::OutBack);
  tw::scale(item, 1, 0.4f).ease(Ease::OutBack);
}

void hp_g4_s1::AfterTrick() {
  if (item_in_hat) item_in_hat->setActive(false);
  if (wrightAnsver) {
    // Only a right guess retires the toy; after a wrong one it stays in the pool and Papa may
    // think of it again.
    answers.erase(answers.begin() + current_icon_id);
    eng::log::info("RightAnswer");
    ++tricks_count;
  } else {
    eng::log::info("WrongAnswer");
  }
  // This is what hides the tapped cloud, which Guess left standing enlarged.
  for (auto& tip : tips)
    if (tip) tip->StartHideTip();
  trigger(Hippo_papa_anim, "idle_talk_with_hat_in_hand");
  Step("GuestsReact", Say(wrightAnsver ? "dh-8" : "dh-9"), &hp_g4_s1::GuestsReact);
}

void hp_g4_s1::EachGuest(const char* trigger_name) {
  for (auto& g : guests) {
    // The callback runs after this loop has ended, so it holds its own copies of the handle and
    // the name.
    eng::Handle<eng::Animator> guest = g;
    std::string name = trigger_name;
    invoke("GuestTrigger", randomDelay(0, 0.2f), [guest, name] { trigger(guest, name); });
  }
}

void hp_g4_s1::GuestsReact() {
  trigger(Hippo_papa_anim, "exit");
  if (wrightAnsver) {
    EachGuest("joy");
    Say("mh-29");
    Say("j-4");
  } else {
    EachGuest("sad_sit");
    Say("mh-1");
    Say("dh-1");
  }
  // Only the length of this clip is used here, to time how long the guests keep their pose.
  float cheer = Zell::Audio::platform::clipLength(Zell::Audio::ClipRegistry::GetSound("dh-37"));
  Step("GuestsSitBack", cheer + 0.5, &hp_g4_s1::GuestsSitBack);
  // The tests count log lines with this prefix to learn that a trick is over, so the wording
  // matters.
  eng::log::info("tricks_count= " + std::to_string(tricks_count));
  Step("NextTrick", 3, &hp_g4_s1::NextTrick);
}

void hp_g4_s1::GuestsSitBack() { EachGuest("idle_sit"); }

void hp_g4_s1::NextTrick() {
  // Must match the number of toys in allToys: after seven right guesses answers is empty and
  // PapaDigs could not go on.
  if (tricks_count < 7) StartTrick();
  else StartNextScene();
}

void hp_g4_s1::StartNextScene() {
  trigger(Tessa_anim, "exit");
  GoNext(Zell::Scenes::hp_g5_s1, {"Hp_g5"});
}

}  // namespace game

FB_COMPONENT(game::TipCloud, "TipCloud") {
  r.field("tip_icon", &game::TipCloud::tip_icon).field("current_answer_id", &game::TipCloud::current_answer_id);
}

FB_COMPONENT(game::MainTipCloud, "MainTipCloud") {
  r.field("tip_icons", &game::MainTipCloud::tip_icons).field("current_answer_id", &game::MainTipCloud::current_answer_id);
}

FB_COMPONENT(game::hp_g4_s1, "hp_g4_s1") {
  using S = game::hp_g4_s1;
  // The running state, such as answers, tricks_count and weCanTouchTheTips, is not registered; it
  // comes from the initialisers in the class and from start.
  r.field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim)
      .field("tips", &S::tips)
      .field("main_tip_cloud", &S::main_tip_cloud)
      .field("tip_sprites", &S::tip_sprites)
      .field("item_in_hat", &S::item_in_hat)
      .field("guests", &S::guests)
      .field("hat", &S::hat)
      .field("hat_on_table", &S::hat_on_table);
}
