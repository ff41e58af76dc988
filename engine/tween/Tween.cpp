/*
 * Runs tweens and sequences from one shared State. Factories call makeCore, which puts a Core on
 * the active list at once; the setters then fill it in before its first update. updateAll passes
 * frame time to stepCore, which starts the core, and advanceTo turns elapsed time into loops and a
 * fraction for the driver or, in a sequence, for its children. Callbacks may kill or create tweens
 * at nearly any point, so the code checks running() after them. Killing just marks a core;
 * updateAll removes it from the list after its loop.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenCore.h"

namespace eng::tween {

using detail::Core;
using detail::Item;

namespace {

// The two rooms are thresholds for a log line and the size of the first reserve, not limits: no
// tween is refused for lack of room.
struct State {
  std::vector<std::shared_ptr<Core>> active;  // top-level tweens and sequences, in creation order
  std::uint64_t serial = 0;
  Settings settings;
  std::size_t tween_room = 200, sequence_room = 10;
};

State& S() {
  static State s;
  return s;
}

// Marks the old cores killed before dropping them, because Tween handles kept elsewhere still
// share them and must see that they have ended.
void resetState() {
  State& s = S();
  for (auto& c : s.active) c->killed = true;
  s = State{};
  s.active.reserve(static_cast<std::size_t>(s.settings.tween_capacity + s.settings.sequence_capacity));
  s.tween_room = static_cast<std::size_t>(s.settings.tween_capacity);
  s.sequence_room = static_cast<std::size_t>(s.settings.sequence_capacity);
}

void info(const std::string& text) {
  if (S().settings.verbose) log::info("Tween: " + text);
}

// A tween's target is gone; a sequence's, or that of any tween in it (the whole sequence then ends,
// so none of its callbacks runs for a scene that is no more).
bool gone(const Core& c) {
  if (c.targetGone()) return true;
  for (const Item& item : c.items)
    if (item.child && gone(*item.child)) return true;
  return false;
}

// The outermost sequence around a core, or the core itself. Ending a child for a lost target has
// to end everything from here down.
Core& root(Core& c) {
  Core* r = &c;
  while (r->parent) r = r->parent;
  return *r;
}

void killTree(Core& c);

// Runs a callback of a tween; false when the tween ended meanwhile (its target gone, or killed).
bool callBack(Core& c, const std::function<void()>& fn) {
  // With no function set, this still reports whether the tween runs, so callers can use the result
  // either way.
  if (!fn) return c.running();
  // Asked right before the call, since an earlier callback in the same frame may have destroyed
  // the target.
  if (gone(root(c))) {
    killTree(root(c));
    return false;
  }
  if (S().settings.safe_mode) {
    // In safe mode an exception is logged and the tween plays on. What isn't a std::exception
    // passes through.
    try {
      fn();
    } catch (const std::exception& e) {
      log::error(std::string("Tween: a callback threw: ") + e.what());
    }
  } else {
    fn();
  }
  return c.running();
}

// Length of the loops together, without the delay: 0.5 s with 4 loops gives 2 s. Endless tweens
// get infinity, so no elapsed time ever counts as finished.
double loopsFull(const Core& c) {
  if (c.loops < 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(c.duration) * c.loops;
}

// Finite even for an endless child, as a sequence needs an end for it.
double childFull(const Core& child) {
  return static_cast<double>(child.duration) * std::max(child.loops, 1);
}

// For the other loop types, loops 0, 2, 4 run forward and the odd ones backward.
bool loopForward(const Core& c, int loop_index) { return c.loop_type == LoopType::Restart || loop_index % 2 == 0; }

void startCore(Core& c);
void applyFraction(Core& c, double raw, bool forward);
void sequenceGoTo(Core& seq, double p, bool forward);
void sequenceRewind(Core& seq);

// Brings a tween to `elapsed` seconds after its start (within its loops). True when it has reached its end.
bool advanceTo(Core& c, double elapsed) {
  // Also keeps the divisions below from dividing by zero. The end value is applied and the tween
  // is done at its first update.
  if (c.duration <= 0) {
    applyFraction(c, 1.0, true);
    c.completed_loops = c.loops < 0 ? 1 : c.loops;
    return true;
  }
  const double full = loopsFull(c);
  const bool finished = elapsed >= full;
  // When finished, the index is the loop count rather than a floor, so overshooting time can't
  // open an extra loop.
  int index = finished ? c.loops : static_cast<int>(std::floor(elapsed / c.duration));
  if (index < c.completed_loops) c.completed_loops = index;  // wound back (a sequence playing backwards)
  // Loops passed since the last update: each one ends (and a sequence's callbacks run) before the next.
  while (c.completed_loops < index) {
    int ending = c.completed_loops;
    bool fwd = loopForward(c, ending);
    applyFraction(c, fwd ? 1.0 : 0.0, fwd);
    if (!c.running()) return false;
    ++c.completed_loops;
    bool last = c.loops >= 0 && c.completed_loops >= c.loops;
    // The last loop returns before the step callback: three loops give two step callbacks, and the
    // end is left to on_complete.
    if (last) return true;
    if (!callBack(c, c.on_step_complete)) return false;
    // A restarting sequence needs its callbacks and children armed again. A Yoyo one keeps its
    // state, since the next loop plays back through it.
    if (c.is_sequence && c.loop_type == LoopType::Restart) sequenceRewind(c);
  }
  if (finished) return true;
  double local = elapsed - static_cast<double>(index) * c.duration;
  bool fwd = loopForward(c, index);
  double raw = local / c.duration;
  applyFraction(c, fwd ? raw : 1.0 - raw, fwd);
  return false;
}

void applyFraction(Core& c, double raw, bool forward) {
  if (c.is_sequence) {
    // A sequence plays linearly unless an ease was set on it.
    double k = evaluate(c.ease, static_cast<float>(raw), c.overshoot, c.period);
    // The eased fraction becomes a position in seconds, so an ease on a sequence bends the time of
    // everything inside it.
    sequenceGoTo(c, k * c.duration, forward);
    return;
  }
  // Delayed calls have no driver and merely let time pass.
  if (c.driver) c.driver->apply(evaluate(c.ease, static_cast<float>(raw), c.overshoot, c.period));
}

void startCore(Core& c) {
  // Set first, so that inside on_start the tween already counts as started: a delay is ignored and
  // a sequence won't adopt it. The driver reads its start value before on_start runs, and relative
  // is read here alone.
  c.started = true;
  if (c.driver) c.driver->start(c.relative);
  callBack(c, c.on_start);
}

void sequenceGoToOnce(Core& seq, double p, bool forward);

// Brings a sequence to position p. Going forward over several items' times in one frame, it stops
// at each of them in time order, so callbacks and completions keep their order however long the frame.
void sequenceGoTo(Core& seq, double p, bool forward) {
  // Example: a tween over 0 to 0.4 and a callback at 0.4, with a frame that jumps to 1. The marks
  // bring the sequence to 0.4 first, so both happen there before anything later. A mark listed
  // twice does no harm, as the second pass finds nothing changed.
  if (forward && p > seq.position) {
    std::vector<double> marks;
    auto mark = [&](double m) {
      if (m > seq.position && m < p) marks.push_back(m);
    };
    for (const Item& item : seq.items) {
      if (!item.child) {
        if (!item.fired) mark(item.at);
      } else if (!item.child->killed) {
        mark(item.at);
        mark(item.at + childFull(*item.child));
      }
    }
    std::sort(marks.begin(), marks.end());
    for (double m : marks) {
      sequenceGoToOnce(seq, m, true);
      if (!seq.running()) return;
    }
  }
  sequenceGoToOnce(seq, p, forward);
  seq.position = p;
}

void sequenceGoToOnce(Core& seq, double p, bool forward) {
  const std::size_t n = seq.items.size();
  for (std::size_t k = 0; k < n && seq.running(); ++k) {
    // Backward play visits the items last to first, undoing them in the reverse of the order they
    // were added.
    Item& item = seq.items[forward ? k : n - 1 - k];
    if (!item.child) {
      // The fired flag lets a callback run once per crossing. Playing backward over it runs it
      // again and clears the flag.
      if (forward && !item.fired && p >= item.at) {
        item.fired = true;
        callBack(seq, item.callback);
      } else if (!forward && item.fired && p < item.at) {
        item.fired = false;
        callBack(seq, item.callback);
      }
      continue;
    }
    Core& child = *item.child;
    if (child.killed) continue;
    if (child.targetGone()) {
      killTree(root(seq));  // its target is gone: the whole sequence ends silently
      return;
    }
    if (item.last_local < 0 && p < item.at) continue;  // not reached yet
    const double full = childFull(child);
    // A child at 1 s lasting 0.5 s gets 0.2 at position 1.2 and 0.5 at position 3. Past its end
    // the clamped value stops changing, so the next line skips it.
    double local = std::clamp(p - item.at, 0.0, full);
    if (local == item.last_local) continue;
    // A child starts when it is first reached, so it reads the value that earlier items left.
    // Playing backward starts nothing.
    if (!child.started) {
      if (!forward) continue;
      startCore(child);
      if (!child.running() || !seq.running()) continue;
    }
    double before = item.last_local;
    bool done = advanceTo(child, local);
    item.last_local = local;
    if (child.killed) continue;
    callBack(child, child.on_update);
    // Completion is reported when forward play arrives at the end. Moving back inside clears the
    // mark, so it can complete again.
    if (done && forward && before < full) {
      child.completed = true;
      callBack(child, child.on_complete);
    } else if (!done) {
      child.completed = false;
    }
  }
}

// Puts a sequence back to its beginning without running its callbacks. Items go last to first:
// where two children drive the same value, the earlier one writes last and its start value stands.
void sequenceRewind(Core& seq) {
  seq.position = 0;
  for (std::size_t k = seq.items.size(); k-- > 0;) {
    Item& item = seq.items[k];
    item.fired = false;
    if (!item.child) continue;
    Core& child = *item.child;
    if (item.last_local > 0 && !child.killed && !child.targetGone()) advanceTo(child, 0);
    // A negative last_local means not reached yet, so the child waits for its time again.
    item.last_local = -1;
    child.completed = false;
    child.completed_loops = 0;
  }
}

// Marks the whole tree and runs no callback, not even on_complete.
void killTree(Core& c) {
  c.killed = true;
  for (auto& item : c.items)
    if (item.child) killTree(*item.child);
}

// Jumps to the end (one loop for endless tweens) and calls back.
void completeNow(Core& c) {
  if (!c.running()) return;
  if (gone(c)) {
    killTree(c);
    return;
  }
  // A tween that is still waiting must start first, or its driver would have no start value to
  // work from.
  if (!c.started) {
    startCore(c);
    if (!c.running()) return;
  }
  double end = c.loops < 0 ? static_cast<double>(c.duration) * (c.completed_loops + 1) : loopsFull(c);
  if (c.loops < 0) {
    // An endless tween ends where its current loop ends.
    bool fwd = loopForward(c, c.completed_loops);
    applyFraction(c, fwd ? 1.0 : 0.0, fwd);
  } else {
    // Passes through the remaining loops, so their step callbacks and a sequence's items still run
    // in order.
    advanceTo(c, end);
  }
  if (!c.running()) return;
  c.elapsed = end;
  c.completed = true;
  callBack(c, c.on_complete);
  for (auto& item : c.items)
    if (item.child) item.child->completed = true;
}

// One frame of a top-level tween.
void stepCore(Core& c, double dt) {
  if (!c.started) {
    // Time left over from the delay goes into the tween: with 0.1 s to wait and a frame of 0.25 s,
    // it starts 0.15 s in, so long frames don't push it late.
    if (c.delay_left > 0) {
      c.delay_left -= dt;
      if (c.delay_left > 0) return;
      dt = -c.delay_left;
      c.delay_left = 0;
    }
    startCore(c);
    if (!c.running()) return;
  }
  c.elapsed += dt;
  bool done = advanceTo(c, c.elapsed);
  if (!c.running()) return;
  // Runs in the final frame too, ahead of on_complete.
  if (!callBack(c, c.on_update)) return;
  if (done) {
    c.completed = true;
    callBack(c, c.on_complete);
  }
}

bool belongsTo(const Core& c, Object* target) {
  if (!target || !c.has_target) return false;
  Object* t = c.target.get();
  if (!t) return false;
  if (t == target) return true;
  // Asking with a game object also finds tweens owned by its components; asking with a component
  // does not find those owned by its game object. A sequence is matched by its own target, not by
  // those of its children.
  if (auto* go = dynamic_cast<GameObject*>(target))
    if (auto* comp = dynamic_cast<Component*>(t)) return comp->gameObject() == go;
  return false;
}

void addActive(const std::shared_ptr<Core>& c) {
  State& s = S();
  s.active.push_back(c);
  std::size_t sequences = 0, tweens = 0;
  if (s.active.size() > s.tween_room || c->is_sequence) {
    for (auto& a : s.active)
      if (a->running()) (a->is_sequence ? sequences : tweens)++;
    // With a room of 200, the 201st running tween raises it to 400, so the message appears at each
    // doubling and not for each tween.
    if (tweens > s.tween_room) {
      s.tween_room *= 2;
      info("more than " + std::to_string(s.tween_room / 2) + " tweens at once; room raised to " +
           std::to_string(s.tween_room));
    }
    if (sequences > s.sequence_room) {
      s.sequence_room *= 2;
      info("more than " + std::to_string(s.sequence_room / 2) + " sequences at once; room raised to " +
           std::to_string(s.sequence_room));
    }
  }
}

}  // namespace

namespace detail {

std::shared_ptr<Core> makeCore(Object* target, float duration) {
  auto c = std::make_shared<Core>();
  c->serial = ++S().serial;
  if (target) {
    c->has_target = true;
    c->target = target;
  }
  // Catches NaN and infinity as well as negatives, which would otherwise upset the loop
  // arithmetic.
  if (!std::isfinite(duration) || duration < 0) {
    info("a tween of " + std::to_string(duration) + " s plays as one of 0 s");
    duration = 0;
  }
  c->duration = duration;
  // Lets updateAll give a tween no time in the frame that made it.
  c->created_frame = Time::frameCount();
  addActive(c);
  return c;
}

Tween makeTween(Object* target, float duration, std::unique_ptr<Driver> driver) {
  auto c = makeCore(target, duration);
  c->driver = std::move(driver);
  return Tween(c);
}

}  // namespace detail

// ---- Tween ----

Tween& Tween::ease(Ease curve) {
  // An empty handle ignores this and the setters below, but they still return it for chaining.
  if (core_) core_->ease = curve;
  return *this;
}
Tween& Tween::ease(Ease curve, float overshoot, float period) {
  if (core_) {
    core_->ease = curve;
    core_->overshoot = overshoot;
    core_->period = period;
  }
  return *this;
}
Tween& Tween::loops(int count, LoopType type) {
  if (core_) {
    // 0 becomes 1, and a negative count becomes -1 for endless. Set loops before adding the tween
    // to a sequence, which measures its length at that moment.
    core_->loops = count < 0 ? -1 : std::max(count, 1);
    core_->loop_type = type;
  }
  return *this;
}
Tween& Tween::delay(float seconds) {
  // Without effect once started. A sequence reads the delay when the tween is added, so it too
  // must be set before that.
  if (core_ && !core_->started) {
    core_->delay = std::max(seconds, 0.0f);
    core_->delay_left = core_->delay;
  }
  return *this;
}
Tween& Tween::realTime(bool on) {
  // Read for top-level tweens; inside a sequence the outer sequence's clock counts.
  if (core_) core_->real_time = on;
  return *this;
}
Tween& Tween::relative(bool on) {
  if (core_) core_->relative = on;
  return *this;
}
Tween& Tween::target(Object* object) {
  if (core_) {
    // Null releases the tween from its owner, and killTarget then no longer finds it.
    core_->has_target = object != nullptr;
    core_->target = object;
  }
  return *this;
}
Tween& Tween::onStart(std::function<void()> fn) {
  if (core_) core_->on_start = std::move(fn);
  return *this;
}
Tween& Tween::onUpdate(std::function<void()> fn) {
  if (core_) core_->on_update = std::move(fn);
  return *this;
}
Tween& Tween::onStepComplete(std::function<void()> fn) {
  if (core_) core_->on_step_complete = std::move(fn);
  return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
  if (core_) core_->on_complete = std::move(fn);
  return *this;
}

void Tween::kill(bool complete) {
  if (!core_ || !core_->running()) return;
  // Callbacks may reassign this very handle, so a second reference keeps the core alive until the
  // end.
  auto keep = core_;
  if (complete) completeNow(*keep);
  // A tween that was completed above is left as completed rather than marked killed.
  if (keep->running()) killTree(*keep);
}
void Tween::pause() {
  if (core_ && core_->running()) core_->paused = true;
}
void Tween::play() {
  if (core_ && core_->running()) core_->paused = false;
}
void Tween::restart() {
  if (!core_ || !core_->running()) return;
  Core& c = *core_;
  // The start value is written back at once. The core stays started, so the start isn't read
  // again, on_start doesn't repeat and the delay isn't waited out a second time.
  if (c.started) {
    if (c.is_sequence) sequenceRewind(c);
    else advanceTo(c, 0);
  }
  c.elapsed = 0;
  c.completed_loops = 0;
  c.paused = false;
}
bool Tween::isRunning() const { return core_ && core_->running() && !(core_->parent && core_->parent->killed); }
bool Tween::isPlaying() const { return isRunning() && !core_->paused && !(core_->parent && core_->parent->paused); }
bool Tween::isComplete() const { return core_ && core_->completed; }
float Tween::duration() const { return core_ ? core_->duration : 0; }
float Tween::elapsed() const { return core_ ? static_cast<float>(core_->elapsed) : 0; }
int Tween::completedLoops() const { return core_ ? core_->completed_loops : 0; }
Object* Tween::targetObject() const { return core_ && core_->has_target ? core_->target.get() : nullptr; }

// ---- Sequence ----

namespace {
// Makes a tween a child. It leaves the active list because the sequence moves it from now on; left
// there, it would have two drivers of its time.
bool adopt(Core& seq, const Tween& t, const char* how) {
  auto child = t.core();
  if (!child) return false;
  if (child.get() == &seq || child->parent || child->started || !child->running()) {
    info(std::string("a tween that has started, ended or already belongs to a sequence cannot be ") + how);
    return false;
  }
  if (child->loops < 0) {
    info("an endless tween plays one loop inside a sequence");
    child->loops = 1;
  }
  child->parent = &seq;
  std::erase(S().active, child);
  return true;
}
// Lengthens and never shortens, so a short tween joined to a long one doesn't cut it off.
void extend(Core& seq, double end) { seq.duration = static_cast<float>(std::max<double>(seq.duration, end)); }
}  // namespace

Sequence& Sequence::append(Tween t) {
  if (!core_ || !adopt(*core_, t, "appended")) return *this;
  auto child = t.core();
  // Example: in a sequence of 2 s, a tween of 1 s with two loops and a delay of 0.5 begins at 2.5
  // and extends the sequence to 4.5.
  double at = core_->duration + child->delay;
  core_->items.push_back({at, child, nullptr});
  core_->last_at = at;
  extend(*core_, at + childFull(*child));
  return *this;
}
Sequence& Sequence::join(Tween t) {
  if (!core_ || !adopt(*core_, t, "joined")) return *this;
  auto child = t.core();
  // Counts from the start of the last appended or inserted tween and leaves last_at alone, so
  // several joins in a row share that start.
  double at = core_->last_at + child->delay;
  core_->items.push_back({at, child, nullptr});
  extend(*core_, at + childFull(*child));
  return *this;
}
Sequence& Sequence::insert(float at_seconds, Tween t) {
  if (!core_ || !adopt(*core_, t, "inserted")) return *this;
  auto child = t.core();
  double at = std::max(at_seconds, 0.0f) + child->delay;
  core_->items.push_back({at, child, nullptr});
  core_->last_at = at;
  extend(*core_, at + childFull(*child));
  return *this;
}
Sequence& Sequence::appendCallback(std::function<void()> fn) {
  // Sits at the current end and adds no length, so a tween appended next begins at the same
  // moment, after the callback.
  if (core_) core_->items.push_back({core_->duration, nullptr, std::move(fn)});
  return *this;
}
Sequence& Sequence::insertCallback(float at_seconds, std::function<void()> fn) {
  if (!core_) return *this;
  double at = std::max(at_seconds, 0.0f);
  core_->items.push_back({at, nullptr, std::move(fn)});
  // Stretches the sequence if needed, or its position would not get as far as the callback.
  extend(*core_, at);
  return *this;
}
Sequence& Sequence::appendInterval(float seconds) {
  if (core_) extend(*core_, core_->duration + std::max(seconds, 0.0f));
  return *this;
}
Sequence& Sequence::prependInterval(float seconds) {
  if (!core_) return *this;
  double d = std::max(seconds, 0.0f);
  // Shifts items, last_at and duration together; a join made afterwards still lines up with its
  // partner.
  for (auto& item : core_->items) item.at += d;
  core_->last_at += d;
  core_->duration += static_cast<float>(d);
  return *this;
}

Sequence sequence() {
  auto c = detail::makeCore(nullptr, 0);
  c->is_sequence = true;
  // Replaces the default OutQuad, which would bend the time of the children on top of their own
  // eases.
  c->ease = Ease::Linear;
  return Sequence(c);
}

Tween delayedCall(float seconds, std::function<void()> fn, bool real_time) {
  return delayedCall(nullptr, seconds, std::move(fn), real_time);
}

Tween delayedCall(Object* owner, float seconds, std::function<void()> fn, bool real_time) {
  // A core without a driver whose completion is the call. If the owner goes first, the call is
  // dropped; kill(true) makes it at once.
  auto c = detail::makeCore(owner, seconds);
  c->real_time = real_time;
  c->on_complete = std::move(fn);
  return Tween(c);
}

// ---- all tweens ----

int killTarget(Object* target, bool complete) {
  if (!target) return 0;
  int n = 0;
  // A copy, because completing can run callbacks that add tweens to the list. Those new ones are
  // not killed.
  auto snapshot = S().active;
  for (auto& c : snapshot) {
    if (!c->running() || !belongsTo(*c, target)) continue;
    Tween(c).kill(complete);
    ++n;
  }
  return n;
}

int killAll(bool complete) {
  int n = 0;
  auto snapshot = S().active;
  for (auto& c : snapshot) {
    if (!c->running()) continue;
    Tween(c).kill(complete);
    ++n;
  }
  return n;
}

std::vector<Tween> playingTweens() {
  std::vector<Tween> out;
  for (auto& c : S().active)
    if (c->running() && !c->paused && !gone(*c)) out.emplace_back(c);
  return out;
}

std::vector<Tween> pauseAll() {
  // Returns just what it paused, so play() on that list leaves tweens that were already paused as
  // they were.
  std::vector<Tween> out = playingTweens();
  for (auto& t : out) t.pause();
  return out;
}

void play(const std::vector<Tween>& tweens) {
  for (auto t : tweens) t.play();
}

std::vector<Tween> tweensOf(Object* target) {
  std::vector<Tween> out;
  for (auto& c : S().active)
    if (c->running() && belongsTo(*c, target)) out.emplace_back(c);
  return out;
}

bool isTweening(Object* target) { return !tweensOf(target).empty(); }

std::size_t activeCount() {
  std::size_t n = 0;
  for (auto& c : S().active)
    if (c->running() && !gone(*c)) ++n;
  return n;
}

void configure(const Settings& settings) {
  State& s = S();
  s.settings = settings;
  if (s.settings.recycle) {
    log::warning("Tween: recycling is not offered (a kept tween must never turn into another one); tweens stay unrecycled");
    s.settings.recycle = false;
  }
  // At least 1, since doubling a room of 0 would leave it at 0.
  s.settings.tween_capacity = std::max(settings.tween_capacity, 1);
  s.settings.sequence_capacity = std::max(settings.sequence_capacity, 1);
  s.tween_room = static_cast<std::size_t>(s.settings.tween_capacity);
  s.sequence_room = static_cast<std::size_t>(s.settings.sequence_capacity);
  s.active.reserve(s.tween_room + s.sequence_room);
  info("set up: recycling off, safe mode " + std::string(s.settings.safe_mode ? "on" : "off") + ", room for " +
       std::to_string(s.tween_room) + " tweens and " + std::to_string(s.sequence_room) + " sequences");
}

const Settings& settings() { return S().settings; }

void updateAll() {
  State& s = S();
  const std::uint64_t frame = Time::frameCount();
  const double game_dt = Time::deltaTime(), real_dt = Time::unscaledDeltaTime();
  // Tweens created by callbacks during this loop join it (with no time passed yet).
  for (std::size_t i = 0; i < s.active.size(); ++i) {
    // A copied pointer and an index, because callbacks may grow the list and move its storage
    // while this core is in use.
    std::shared_ptr<Core> c = s.active[i];
    if (!c->running() || c->paused || c->parent) continue;
    if (gone(*c)) {
      if (!s.settings.safe_mode) log::warning("Tween: the target of a tween was destroyed; the tween ends");
      killTree(*c);
      continue;
    }
    double dt = c->created_frame == frame ? 0.0 : (c->real_time ? real_dt : game_dt);
    stepCore(*c, dt);
  }
  // Done after the loop, so that the sweep doesn't shift entries under the index.
  std::erase_if(s.active, [](const std::shared_ptr<Core>& c) { return !c->running() || c->parent; });
}

namespace {
// Both hooks clear the state, so a session begins without tweens and with default settings;
// configure() has to come after the first hook to last.
FB_ENGINE_MODULE(eng::EngineModule{"tween", 20,
                                   [](const EngineConfig&) {
                                     resetState();
                                     Engine::addSystem(Phase::Animation, "tween", [] { updateAll(); }, 0);
                                   },
                                   [] { resetState(); }});
}  // namespace

}  // namespace eng::tween
