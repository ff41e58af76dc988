/*
 * Hosts a component's timed sequences and the list of its named delayed calls, and has World
 * schedule the component when either is added. Stopping or cancelling marks the entry, and marked
 * entries are erased only while ticking_ is 0, because a running step may itself start or stop
 * things on the same component. A step can also destroy the host, so tickSequences checks a Handle
 * to it after each one.
 */
#include "engine/core/Component.h"

#include <algorithm>
#include <atomic>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace eng {

namespace {
// Starts at 1 because id 0 marks an empty SequenceHandle. Sequences and delayed calls of all
// components draw from it, so no two share an id.
std::uint64_t g_next_id = 1;
}

Component::~Component() = default;

std::string_view Component::typeName() const {
  const TypeInfo* info = ComponentRegistry::find(std::type_index(typeid(*this)));
  return info ? std::string_view(info->name) : std::string_view("Component");
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // The flag changes first, so isActiveAndEnabled already gives the new state when World is told.
  enabled_ = enabled;
  World::enabledChanged(*this);
}

// ---------------------------------------------------------------- sequences

SequenceHandle Component::startSequence(Routine routine, std::string name) {
  if (!routine.valid()) return {};
  // enabled_ is not asked: a disabled component on an active object can still start sequences.
  if (!owner_ || !owner_->activeInHierarchy() || !alive()) {
    log::error("Component: cannot start sequence \"" + name + "\" on " + (owner_ ? owner_->path() : "?") +
               ": the object is inactive");
    return {};
  }
  auto seq = std::make_unique<Sequence>();
  seq->id = g_next_id++;
  seq->name = std::move(name);
  seq->routine = std::move(routine);
  Sequence* raw = seq.get();
  Handle<Component> self(this);
  sequences_.push_back(std::move(seq));
  ensureScheduled();
  // While begin runs, the raised ticking_ makes stop calls only mark entries, so they don't free
  // the sequence behind raw. Growth of the vector doesn't move it either, since each Sequence is
  // allocated on its own.
  ++ticking_;
  raw->routine.begin();
  --ticking_;
  if (!self) return {};
  if (raw->routine.done()) raw->stopped = true;
  // The id is read before the erase, which frees a sequence that already finished in begin; its
  // handle is then non-empty but reports as not running.
  SequenceHandle handle{self, raw->id};
  if (ticking_ == 0) std::erase_if(sequences_, [](auto& s) { return s->stopped; });
  return handle;
}

void Component::stopSequence(const SequenceHandle& handle) {
  if (!handle || handle.host.get() != this) return;
  for (auto& s : sequences_)
    if (s->id == handle.id) s->stopped = true;
  if (ticking_ == 0) std::erase_if(sequences_, [](auto& s) { return s->stopped; });
}

void Component::stopSequence(std::string_view name) {
  for (auto& s : sequences_)
    if (s->name == name) s->stopped = true;
  if (ticking_ == 0) std::erase_if(sequences_, [](auto& s) { return s->stopped; });
}

void Component::stopAllSequences() {
  for (auto& s : sequences_) s->stopped = true;
  if (ticking_ == 0) sequences_.clear();
}

bool Component::isSequenceRunning(std::string_view name) const {
  return std::any_of(sequences_.begin(), sequences_.end(),
                     [&](auto& s) { return !s->stopped && s->name == name && !s->routine.done(); });
}

// handle.host needs no check here, as ids are unique across components.
bool Component::isSequenceRunning(const SequenceHandle& handle) const {
  return std::any_of(sequences_.begin(), sequences_.end(),
                     [&](auto& s) { return !s->stopped && s->id == handle.id && !s->routine.done(); });
}

std::size_t Component::runningSequenceCount() const {
  return static_cast<std::size_t>(std::count_if(sequences_.begin(), sequences_.end(),
                                                [](auto& s) { return !s->stopped && !s->routine.done(); }));
}

void Component::tickSequences(bool end_of_frame) {
  Handle<Component> self(this);
  ++ticking_;
  // Sequences started during this pass wait for the next one.
  std::size_t count = sequences_.size();
  for (std::size_t i = 0; i < count && i < sequences_.size(); ++i) {
    Sequence* s = sequences_[i].get();
    if (s->stopped) continue;
    s->routine.tick(end_of_frame);
    // ticking_ is not lowered on this path, since it went away with the host.
    if (!self) return;  // the host went away during the step
    if (s->routine.done()) s->stopped = true;
  }
  --ticking_;
  if (ticking_ == 0) std::erase_if(sequences_, [](auto& s) { return s->stopped; });
}

// ---------------------------------------------------------------- delayed calls

void Component::invoke(std::string name, double delay, std::function<void()> action) {
  // The period of -1 means once. At time 10 a delay of 2.5 is due at 12.5, and a negative delay
  // counts as 0.
  invokes_.push_back({g_next_id++, std::move(name), Time::time() + std::max(0.0, delay), -1.0, std::move(action)});
  ensureScheduled();
}

// A negative period is raised to 0, since below 0 it would mean a single call.
void Component::invokeRepeating(std::string name, double delay, double period, std::function<void()> action) {
  invokes_.push_back(
      {g_next_id++, std::move(name), Time::time() + std::max(0.0, delay), std::max(0.0, period), std::move(action)});
  ensureScheduled();
}

void Component::cancelInvoke(std::string_view name) {
  for (auto& d : invokes_)
    if (d.name == name) d.cancelled = true;
  if (ticking_ == 0) std::erase_if(invokes_, [](auto& d) { return d.cancelled; });
}

void Component::cancelAllInvokes() {
  for (auto& d : invokes_) d.cancelled = true;
  if (ticking_ == 0) invokes_.clear();
}

bool Component::isInvoking(std::string_view name) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](auto& d) { return !d.cancelled && d.name == name; });
}

bool Component::isInvoking() const {
  return std::any_of(invokes_.begin(), invokes_.end(), [](auto& d) { return !d.cancelled; });
}

void Component::ensureScheduled() {
  if (!scheduled_) World::schedule(*this);
}

}  // namespace eng
