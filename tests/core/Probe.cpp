/*
 * Keeps the one journal that all probes write to, and registers the component with the fields
 * scene files may set.
 */
#include "tests/core/Probe.h"

#include "engine/core/ComponentRegistry.h"

namespace fbtest {
std::vector<std::string>& Probe::journal() {
  static std::vector<std::string> j;
  return j;
}
}  // namespace fbtest

FB_COMPONENT(fbtest::Probe, "Probe") {
  r.field("label", &fbtest::Probe::label).field("speed", &fbtest::Probe::speed).field("target", &fbtest::Probe::target);
}
