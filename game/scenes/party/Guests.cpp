// hp_g3_s1: the doorbell rings, the child opens the door, and five guests come in one by one.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/scenes/party/Party.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

namespace {

// Brings the guests in one at a time through a loop of scheduled steps: bell, Tessa's call, the
// door, the horn, the walk to a place, the greeting. Mama's line and Tessa's walk run side by side
// first, and whichever ends last starts the loop. Each round then waits for the child's tap on the
// door, which sets `i`; the later steps work on that guest, so `i` must keep its value until the
// guest stands in place. When guest_count reaches zero everybody runs off and the next scene
// loads.
const std::string& pick(const std::vector<std::string>& clips) {
  // The function returns a reference, so the empty answer has to outlive the call; an ordinary
  // local would leave it dangling.
  static const std::string none;
  if (clips.empty()) return none;
  return clips[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(clips.size())))];
}

eng::Animator* animOf(const eng::Handle<eng::GameObject>& go) {
  return go ? go->getComponent<eng::Animator>() : nullptr;
}

}  // namespace

void hp_g3_s1::start() {
  guest_count = 5;
  current_stage = Hippo_mama_say;
  Step("MamaSays", 0, &hp_g3_s1::MamaSays);
  trigger(Tessa_anim, "walk");
  tw::moveX(Tessa, 5.17f, 2).ease(Ease::Linear).onComplete([this] { TessaCame(); });
}

void hp_g3_s1::MamaSays() {
  float line = Say("mh-22");
  invoke("MamaDone", line + 0.5, [this] {
    isMamaDone = true;
    // Whoever finishes first finds the other's flag still unset and leaves the start to the
    // second; TessaCame() holds the mirrored check.
    if (isTessaCame && !isWeMeetQuests) StartMeeting();
  });
}

void hp_g3_s1::TessaCame() {
  trigger(Tessa_anim, "exit");
  isTessaCame = true;
  // The doorbell waits for Mama's line, so that Tessa's call never talks over it.
  if (isMamaDone && !isWeMeetQuests) StartMeeting();
}

void hp_g3_s1::StartMeeting() {
  isWeMeetQuests = true;
  current_stage = meet_the_guests;
  MeetGuest();
}

void hp_g3_s1::MeetGuest() {
  float bell = Effect(pick(door_bell_sounds));
  Step("TessaCallsToOpen", bell, &hp_g3_s1::TessaCallsToOpen);
}

void hp_g3_s1::TessaCallsToOpen() {
  trigger(Tessa_anim, "idle_talk");
  Step("DoorCanBeOpened", Say(pick(random_sounds)), &hp_g3_s1::DoorCanBeOpened);
}

void hp_g3_s1::DoorCanBeOpened() {
  trigger(Tessa_anim, "exit");
  canWeOpenTheDoor = true;
}

void hp_g3_s1::OnTap(const eng::TouchEvent& e) {
  if (e.pickedName != "door" || !canWeOpenTheDoor) return;
  // Cleared at once, so further taps do nothing until DoorCanBeOpened() runs for the next guest.
  canWeOpenTheDoor = false;
  trigger(door_anim, "open");
  Effect("door_open");
  // Guests come from the end of the list: a count of 5 gives index 4, a count of 1 gives index 0.
  i = guest_count - 1;
  // The one range check for `i`: the steps after this index guests_list without another.
  if (i < 0 || i >= static_cast<int>(guests_list.size()) || !guests_list[static_cast<std::size_t>(i)]) {
    eng::log::error("hp_g3_s1: no guest " + std::to_string(i) + " in guests_list");
    return;
  }
  guests_list[static_cast<std::size_t>(i)]->setActive(true);
  Step("GuestWalksIn", 0.5, &hp_g3_s1::GuestWalksIn);
}

void hp_g3_s1::GuestWalksIn() {
  auto& guest = guests_list[static_cast<std::size_t>(i)];
  if (auto* a = animOf(guest)) a->setTrigger("walk");
  tw::moveLocalX(guest, -5.5f, 1).onComplete([this] { GuestBlowsHorn(); });
}

void hp_g3_s1::GuestBlowsHorn() {
  auto& guest = guests_list[static_cast<std::size_t>(i)];
  auto* a = animOf(guest);
  if (a) a->setTrigger("dudka");
  Effect("Party_Horn");
  ShowHorn(guest.get(), true);
  float horn = a ? a->clipLength(dudka) : 1;
  // A frame-time count, like every step: it freezes with the game.
  startSequence(
      [](hp_g3_s1* self, float wait) -> eng::Routine {
        // self and wait are parameters, not captures: a coroutine copies its parameters into its
        // own frame, while captures would be gone with the temporary lambda at the first wait.
        float counter = 0;
        while (counter < wait) {
          co_await eng::wait::nextFrame();
          counter += eng::Time::deltaTime();
        }
        self->GoToPlace();
      }(this, horn),
      "Dudka");
}

void hp_g3_s1::ShowHorn(eng::GameObject* guest, bool on) {
  auto* horn = guest ? guest->find("horn") : nullptr;
  if (!horn) return;
  horn->setActive(on);
  if (on) {
    horn->transform().setLocalScale({0.35f, 1, 1});
    // Two yoyo passes: out from 0.35 to full width in 0.3 s, then back again.
    tw::scaleX(horn, 1, 0.3f).ease(Ease::OutBack).loops(2, tw::LoopType::Yoyo).delay(0.25f);
  }
}

void hp_g3_s1::GoToPlace() {
  auto& guest = guests_list[static_cast<std::size_t>(i)];
  ShowHorn(guest.get(), false);
  if (guests_target_pos_list.empty()) {
    eng::log::error("hp_g3_s1: no place left for guest " + std::to_string(i));
    return;
  }
  // Entry i is guest i's place; it is always the last entry left, since guests come last first.
  std::size_t k = std::min(static_cast<std::size_t>(i), guests_target_pos_list.size() - 1);
  g = guests_target_pos_list[k];
  guests_target_pos_list.erase(guests_target_pos_list.begin() + static_cast<std::ptrdiff_t>(k));
  eng::Vec3 from = guest->transform().position();
  // The guest keeps its own z; the place gives x and y alone.
  eng::Vec3 to{g.x, g.y, from.z};
  auto* a = animOf(guest);
  // The horn's state has gone back to idle: the guest walks to the place, the steps matching the way.
  if (a) {
    a->setTrigger("walk");
    // The move lasts 1 s whatever the distance, so the animation speed follows the distance: 6.4
    // units play at 2, 1.6 units at 0.5.
    a->setSpeed(eng::distance(from, to) / 3.2f);
  }
  // Held as a handle because the animator may be gone by the time the move ends.
  tw::move(guest, to, 1).ease(Ease::Linear).onComplete([this, a = eng::Handle<eng::Animator>(a)] {
    if (auto* live = a.get()) {
      // Without this reset the later run would still play at the speed of this walk.
      live->setSpeed(1);
      live->setTrigger("exit");
    }
    TessaGreets();
  });
}

void hp_g3_s1::TessaGreets() {
  trigger(Tessa_anim, "idle_talk");
  Step("CloseTheDoor", Say(pick(hello_sounds)), &hp_g3_s1::CloseTheDoor);
}

void hp_g3_s1::CloseTheDoor() {
  trigger(Tessa_anim, "exit");
  trigger(door_anim, "close");
  Effect("door_open");
  Step("NextGuest", 1, &hp_g3_s1::NextGuest);
}

void hp_g3_s1::NextGuest() {
  --guest_count;
  if (guest_count > 0) MeetGuest();
  else AllFriendsCame();
}

void hp_g3_s1::AllFriendsCame() {
  trigger(Tessa_anim, "idle_talk");
  float line = Say("hp-15");
  // Both steps count from the start of the line: the run begins as it ends, and the switch comes 1
  // s into the 5 s run.
  Step("EverybodyRuns", line, &hp_g3_s1::EverybodyRuns);
  Step("StartNextScene", line + 1, &hp_g3_s1::StartNextScene);
}

void hp_g3_s1::EverybodyRuns() {
  if (auto* t = Tessa.get()) {
    eng::Vec3 s = t->transform().localScale();
    t->transform().setLocalScale({-s.x, s.y, s.z});
  }
  trigger(Tessa_anim, "run");
  tw::moveLocalX(Tessa, 18, 5).ease(Ease::Linear);
  // Stops at five, the same guests 0 to 4 that the countdown let in.
  for (std::size_t k = 0; k < guests_list.size() && k < 5; ++k) {
    if (auto* a = animOf(guests_list[k])) a->setTrigger("run");
    tw::moveLocalX(guests_list[k], 18, 5).ease(Ease::Linear);
  }
}

void hp_g3_s1::StartNextScene() {
  trigger(Tessa_anim, "exit");
  GoNext(Zell::Scenes::hp_g4_s1, {"Hp_g4"});
}

}  // namespace game

FB_COMPONENT(game::hp_g3_s1, "hp_g3_s1") {
  using S = game::hp_g3_s1;
  r.field("current_stage", &S::current_stage)
      .field("guests_list", &S::guests_list)
      .field("guests_target_pos_list", &S::guests_target_pos_list)
      .field("Tessa", &S::Tessa)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("door_anim", &S::door_anim)
      .field("dudka", &S::dudka)
      .field("door_bell_sounds", &S::door_bell_sounds);
}
