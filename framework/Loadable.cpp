/*
 * Runs a resource's loading sequence once, however many callers ask for it, and formats its
 * download progress as text. LoadAsync puts the object in a shared list and starts the sequence in
 * the background, while GetEnumerator can also be awaited directly. The prepared flag decides who
 * does the loading and the done flag releases those who wait, and the finished load takes its
 * entry off the list.
 */
#include "framework/Loadable.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "framework/Services.h"

namespace Zell {

namespace {
FB_ENGINE_MODULE(eng::EngineModule{"LoadableObject", -80, nullptr, [] { LoadableObject::async_load_objects().clear(); }});

// Two decimals, ties to the even digit, without trailing zeros (1.5, 3.25, 500).
std::string twoDecimals(double value) {
  // Working in hundredths lets nearbyint settle the ties before printing: 1.125 becomes 112.5,
  // then 112, and prints as "1.12".
  double scaled = value * 100.0;
  double rounded = std::nearbyint(scaled);  // the default rounding mode rounds ties to even
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", rounded / 100.0);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}
}  // namespace

std::vector<std::shared_ptr<LoadableObject>>& LoadableObject::async_load_objects() {
  static std::vector<std::shared_ptr<LoadableObject>> list;
  return list;
}

// Both numbers use the unit chosen from the total, so they stay comparable. For 1572864 of
// 3145728, the logarithm ratio is about 2.16, p is 2 and the result is "1.5/3 Mb". A total of zero
// or less skips the logarithm and keeps p at 0.
std::string LoadableObject::BytesToString(std::int64_t current, std::int64_t total) {
  int p = 0;
  if (total > 0) p = std::max(0, static_cast<int>(std::floor(std::log(static_cast<double>(total)) / std::log(1024.0))));
  double div = std::pow(1024.0, p);
  const char* unit = p == 1 ? "Kb" : p == 2 ? "Mb" : p == 3 ? "Gb" : "b";
  return twoDecimals(static_cast<double>(current) / div) + "/" + twoDecimals(static_cast<double>(total) / div) + " " + unit;
}

std::string LoadableObject::GetProgressBytesString() const {
  if (content_length == 0) return "";
  auto current = static_cast<std::int64_t>(std::floor(progress() * static_cast<double>(content_length)));
  return BytesToString(current, content_length);
}

std::shared_ptr<LoadableObject> LoadableObject::SetNecessaryAll() {
  // An empty list that is present differs from no list at all; once loading is done the field is
  // left alone.
  if (!isDone_) necessary_for_scenes = std::vector<Scenes>{};
  return shared_from_this();
}

std::shared_ptr<LoadableObject> LoadableObject::LoadAsync() {
  auto self = shared_from_this();
  if (isDone_ || is_prepared_) return self;
  auto& list = async_load_objects();
  // When another object with this identifier is already listed, this one is returned unstarted,
  // not the listed one.
  for (auto& other : list)
    if (other->identifier() == identifier_) return self;
  list.push_back(self);
  background_ = SequenceRunner::Start(Run(self), "LoadableObject:" + identifier_);
  return self;
}

// The by-value parameter lives in the coroutine frame, so the object outlasts the load even if the
// caller drops its pointer.
eng::Routine LoadableObject::Run(std::shared_ptr<LoadableObject> self) { co_await self->GetEnumerator(); }

eng::Routine LoadableObject::GetEnumerator() {
  // Holds the object alive while its sequence runs.
  auto self = shared_from_this();
  if (!is_prepared_) {
    isDone_ = false;
    // Set before the first wait, so that a second caller arriving during the load takes the
    // waiting branch below.
    is_prepared_ = true;
    co_await GetInstruction();
    isDone_ = true;
    auto& list = async_load_objects();
    for (auto it = list.begin(); it != list.end(); ++it)
      if ((*it)->identifier() == identifier_) {
        list.erase(it);
        break;
      }
  } else {
    // Another run is loading it: wait for that load instead of starting a second one.
    while (!isDone_) co_await eng::wait::nextFrame();
  }
}

}  // namespace Zell
