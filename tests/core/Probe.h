/*
 * Adds a label:event line to one journal shared by all instances, so a test can check the order of
 * calls across objects. Per-frame calls would flood it, so they are mostly counted instead.
 */
#pragma once
// A component that records its lifecycle calls, for the engine core tests.

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace fbtest {

class Probe : public eng::Component {
 public:
  std::string label = "probe";
  float speed = 0;
  eng::Handle<eng::GameObject> target;
  int updates = 0, fixed_updates = 0;

  static std::vector<std::string>& journal();

 protected:
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override {
    ++updates;
    if (updates == 1) note("update");
  }
  void fixedUpdate() override { ++fixed_updates; }
  void lateUpdate() override {
    // The count is still 1 here only until the second update, which keeps later frames out of the
    // journal.
    if (updates == 1) note("late");
  }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  void note(const char* what) { journal().push_back(label + ":" + what); }
};

}  // namespace fbtest
