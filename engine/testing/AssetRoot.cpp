/*
 * Fills a temporary folder with the scenes, resources and sounds a test needs. The file methods go
 * through prepared(), which makes the parent folders, and then write, copy or link at the path it
 * returns. buildList() and initScene() lay down a minimal build on top of that, and options()
 * points a HeadlessGame session at the folder.
 */
#include "engine/testing/AssetRoot.h"

#include <fstream>
#include <stdexcept>

#include "engine/audio/AudioClip.h"

namespace eng::testing {

namespace fs = std::filesystem;

namespace {
fs::path prepared(const fs::path& root, const fs::path& relative) {
  fs::path file = root / relative;
  fs::create_directories(file.parent_path());
  return file;
}
}  // namespace

AssetRoot::AssetRoot(const std::string& prefix) : root_(prefix) {}

fs::path AssetRoot::write(const fs::path& relative, std::string_view bytes) const {
  fs::path file = prepared(root_.path(), relative);
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a failed open or write while it can still be thrown; the stream's
  // destructor would swallow it.
  if (!out.flush()) throw std::runtime_error("AssetRoot: cannot write " + file.string());
  return file;
}

fs::path AssetRoot::writeJson(const fs::path& relative, const nlohmann::json& value) const {
  return write(relative, value.dump());
}

fs::path AssetRoot::copy(const fs::path& from, const fs::path& relative) const {
  fs::path file = prepared(root_.path(), relative);
  fs::copy_file(from, file, fs::copy_options::overwrite_existing);  // throws when it cannot
  return file;
}

fs::path AssetRoot::tone(const fs::path& relative, double seconds) const {
  fs::path file = prepared(root_.path(), relative);
  // The sample count is cut to a whole number: 0.5 seconds gives 4000 samples.
  std::vector<float> samples(static_cast<std::size_t>(seconds * 8000), 0.1f);
  if (!WavWriter::writeFile(file, 8000, 1, samples)) throw std::runtime_error("AssetRoot: cannot write " + file.string());
  return file;
}

fs::path AssetRoot::link(const fs::path& folder, const fs::path& relative) const {
  fs::path file = prepared(root_.path(), relative);
  fs::create_directory_symlink(folder, file);
  return file;
}

void AssetRoot::buildList(const std::vector<std::string>& scenes) const {
  writeJson("scenes/build.json", {{"scenes", scenes}});
  for (const std::string& name : scenes) write("scenes/" + name + ".json", R"({"objects": []})");
  fs::create_directories(root_ / "resources");
}

void AssetRoot::initScene(const nlohmann::json& objects) const {
  // buildList() writes an empty InitScene.json too, so the real objects have to be written after
  // it.
  buildList({"InitScene"});
  writeJson("scenes/InitScene.json", {{"objects", objects}});
}

HeadlessGame::Options AssetRoot::options() const {
  HeadlessGame::Options o;
  o.asset_roots = {root_.path()};
  return o;
}

}  // namespace eng::testing
