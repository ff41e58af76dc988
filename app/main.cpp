#include "engine/core/Log.h"

int main() {
  eng::log::info("Four Birthdays");
  return 0;
}
