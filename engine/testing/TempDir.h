#pragma once
// A fresh temporary folder for a test's own files, removed with the object: also when a failed
// assertion ends the test early.
//
//   eng::testing::TempDir dir("fb-prefs");
//   eng::Prefs::open(dir / "prefs.json");
//   options.data_dir = dir;                   // it stands wherever a folder's path is asked for

#include <filesystem>
#include <string>

namespace eng::testing {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "fb-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

}  // namespace eng::testing
