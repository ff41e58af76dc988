/*
 * Makes its folder through HeadlessGame::makeTempDir() and deletes it on destruction, ignoring
 * errors so nothing is thrown.
 */
#include "engine/testing/TempDir.h"

#include <system_error>

#include "engine/testing/HeadlessGame.h"

namespace eng::testing {

TempDir::TempDir(const std::string& prefix) : path_(HeadlessGame::makeTempDir(prefix)) {}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace eng::testing
