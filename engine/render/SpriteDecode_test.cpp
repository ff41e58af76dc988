// Sprites from downloaded bytes: images decode at their size, anything else is refused with a
// reason, and a decoded sprite is written back as a PNG that decodes the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/render/Sprite.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

// Binary mode keeps the PNG's bytes as written, with no line-ending translation. A file that
// cannot be opened gives an empty string, which decode refuses, so the round trip below fails at
// its null check.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SpriteDecode, ImagesDecodeAndOtherBytesAreRefused) {
  const std::string png = fbtest::LoopbackHttpServer::png(120, 80, 0x11223344);
  std::string error;
  auto sprite = eng::Sprite::decode("icon", png, &error);
  // ASSERT ends the test here on null, since the lines below dereference the sprite.
  ASSERT_NE(sprite, nullptr) << error;
  EXPECT_EQ(sprite->image()->width(), 120);
  EXPECT_EQ(sprite->image()->height(), 80);
  EXPECT_EQ(sprite->name(), "icon");

  // Nothing at all, text, a PNG cut to a third of its bytes, and the bare 8-byte PNG signature
  // with no chunks after it.
  for (const std::string& bad : {std::string(), std::string("<html>Not Found</html>"), png.substr(0, png.size() / 3),
                                 std::string("\x89PNG\r\n\x1a\n", 8)}) {
    // Cleared on each pass, so a reason left by the previous input cannot satisfy the check.
    error.clear();
    EXPECT_EQ(eng::Sprite::decode("bad", bad, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }

  auto dir = eng::testing::HeadlessGame::makeTempDir("fb-sprite");
  const auto file = dir / "icon.png";
  ASSERT_TRUE(sprite->writePng(file.string(), &error)) << error;
  auto again = eng::Sprite::decode("again", readFile(file), &error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(again->image()->width(), 120);
  EXPECT_EQ(again->image()->height(), 80);
  // The parent folder does not exist, and writePng has to report that, not create it.
  EXPECT_FALSE(sprite->writePng((dir / "no-such-folder" / "x.png").string(), &error));
  std::filesystem::remove_all(dir);
}

}  // namespace
