#pragma once
// Fonts for text: a fallback chain read from fonts/fallback.json in the first asset root that has
// one ({"chain": [{"name", "file", "bold", "index", "scripts"}, ...]}, first entry the default font).
// Without it (a bare checkout) the chain is made from the Noto and WenQuanYi fonts installed under
// /usr/share/fonts, and the choice is logged. The font name "Arial.ttf" (or "") is the default chain;
// any other name is a font file of the fonts folder put in front of the default chain.

#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::text {

struct FontFace {
  std::string name;
  std::string file;       // full path
  std::string bold_file;  // full path, or "" (bold is then synthesised)
  int index = 0;          // face in a collection
};

class Fonts {
 public:
  // The chain for a font name (never empty while any font exists).
  static std::vector<const FontFace*> chain(std::string_view font_name);
  static const std::vector<FontFace>& defaultChain();
  // An open font for a face at a pixel size (cached; nullptr when the file cannot be read).
  static TTF_Font* open(const FontFace& face, int pixel_size, bool bold);
  static bool available();
  // Forgets the chain and closes every font (engine shut-down, or a test switching folders).
  static void reset();
  // Uses this folder's fallback.json (tests).
  static void setFolder(const std::string& folder);
};

}  // namespace eng::text
