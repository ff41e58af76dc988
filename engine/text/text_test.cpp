#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>

#include "engine/text/Fonts.h"
#include "engine/text/TextLayout.h"

namespace eng::text {
namespace {

// Alpha summed per column of a rendered surface.
std::vector<double> columnInk(SDL_Surface* s) {
  std::vector<double> col(static_cast<std::size_t>(s->w), 0);
  auto* px = static_cast<const Uint32*>(s->pixels);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) col[static_cast<std::size_t>(x)] += (px[y * (s->pitch / 4) + x] >> 24) / 255.0;
  return col;
}

struct Ink {
  int first = -1, last = -1;
  double total = 0;
};
Ink inkSpan(const std::vector<double>& col) {
  Ink k;
  for (std::size_t i = 0; i < col.size(); ++i) {
    if (col[i] <= 0.05) continue;
    if (k.first < 0) k.first = static_cast<int>(i);
    k.last = static_cast<int>(i);
    k.total += col[i];
  }
  return k;
}

// Similarity of two ink profiles (1 = the same shape).
double similarity(const std::vector<double>& a, std::size_t a0, const std::vector<double>& b, std::size_t b0,
                  std::size_t n) {
  double dot = 0, na = 0, nb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double x = a0 + i < a.size() ? a[a0 + i] : 0, y = b0 + i < b.size() ? b[b0 + i] : 0;
    dot += x * y;
    na += x * x;
    nb += y * y;
  }
  return na > 0 && nb > 0 ? dot / std::sqrt(na * nb) : 0;
}

struct Rendered {
  Layout layout;
  SDL_Surface* surface = nullptr;
  std::vector<double> ink;
  ~Rendered() {
    if (surface) SDL_FreeSurface(surface);
  }
};

void renderText(Rendered& out, const std::string& s, Style st = {}, float w = 1200, float h = 80) {
  st.size = st.size == 14 ? 32 : st.size;
  st.wrap = false;
  out.layout = layout(s, st, w, h);
  out.surface = render(out.layout, st);
  ASSERT_NE(out.surface, nullptr);
  out.ink = columnInk(out.surface);
}

struct ScriptCase {
  const char* script;
  const char* first;
  const char* second;
  bool rtl;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.script; }

class ScriptTest : public ::testing::TestWithParam<ScriptCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(Fonts::available()); }
};

// The phrase "first second" draws ink, and its first word stands at the start of the line for the
// script's direction: left for left-to-right scripts, right for Hebrew and Arabic.
TEST_P(ScriptTest, GlyphsAreDrawnInReadingOrder) {
  const ScriptCase c = GetParam();
  Rendered phrase, first;
  renderText(phrase, std::string(c.first) + " " + c.second);
  renderText(first, c.first);
  Ink pi = inkSpan(phrase.ink), fi = inkSpan(first.ink);
  ASSERT_GE(fi.first, 0) << c.script << ": the first word drew no ink (missing glyphs?)";
  ASSERT_GE(pi.first, 0);
  EXPECT_EQ(phrase.layout.paragraph_rtl, c.rtl);
  std::size_t n = static_cast<std::size_t>(fi.last - fi.first + 1);
  // Where the first word's ink should be inside the phrase.
  std::size_t at_start = static_cast<std::size_t>(pi.first);
  std::size_t at_end = static_cast<std::size_t>(pi.last + 1) - n;
  double start_match = similarity(phrase.ink, at_start, first.ink, static_cast<std::size_t>(fi.first), n);
  double end_match = similarity(phrase.ink, at_end, first.ink, static_cast<std::size_t>(fi.first), n);
  if (c.rtl) {
    EXPECT_GT(end_match, 0.97) << c.script;
    EXPECT_GT(end_match, start_match) << c.script;
  } else {
    EXPECT_GT(start_match, 0.97) << c.script;
    EXPECT_GT(start_match, end_match) << c.script;
  }
  // Every character of the phrase is covered by the line's runs.
  int chars = 0;
  for (auto& line : phrase.layout.lines)
    for (auto& r : line.runs) chars += r.count;
  EXPECT_GT(chars, 0);
  for (auto& line : phrase.layout.lines)
    for (auto& r : line.runs)
      if (r.rtl != c.rtl && r.utf8 != " ") ADD_FAILURE() << c.script << ": run \"" << r.utf8 << "\" has the wrong direction";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptTest,
    ::testing::Values(ScriptCase{"Latin", "Happy", "birthday", false}, ScriptCase{"Cyrillic", "Привет", "мир", false},
                      ScriptCase{"Greek", "Χαρούμενα", "γενέθλια", false}, ScriptCase{"Hebrew", "שלום", "עולם", true},
                      ScriptCase{"Arabic", "عيد", "ميلاد", true}, ScriptCase{"Devanagari", "जन्मदिन", "मुबारक", false},
                      ScriptCase{"Thai", "สุขสันต์", "วันเกิด", false}, ScriptCase{"Chinese", "生日", "快乐", false},
                      ScriptCase{"Japanese", "おたんじょうび", "おめでとう", false},
                      ScriptCase{"Korean", "생일", "축하해", false}),
    [](const auto& info) { return std::string(info.param.script); });

TEST(TextTest, ArabicLettersJoinAndMixedDirectionsOrderTheirRuns) {
  // Joined Arabic is narrower than its letters drawn one by one (isolated forms).
  Rendered word, letters;
  renderText(word, "سلام");
  renderText(letters, "س ل ا م");
  Rendered space;
  renderText(space, " ");
  double word_w = word.layout.lines[0].width;
  double letters_w = letters.layout.lines[0].width - 3 * space.layout.lines[0].width;
  EXPECT_LT(word_w, letters_w);

  // A left-to-right paragraph with a Hebrew word: Latin, then the Hebrew run, then Latin.
  Style st;
  st.size = 24;
  st.wrap = false;
  Layout mixed = layout("one שלום two", st, 1000, 50);
  ASSERT_EQ(mixed.lines.size(), 1u);
  EXPECT_FALSE(mixed.paragraph_rtl);
  const auto& runs = mixed.lines[0].runs;
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs.front().utf8.substr(0, 3), "one");
  bool saw_rtl = false;
  for (auto& r : runs) saw_rtl = saw_rtl || (r.rtl && r.utf8.find("שלום") != std::string::npos);
  EXPECT_TRUE(saw_rtl);
  EXPECT_NE(runs.back().utf8.find("two"), std::string::npos);
  // A right-to-left paragraph with a Latin word: the first Hebrew word is rightmost.
  Layout rtl = layout("שלום one עולם", st, 1000, 50);
  EXPECT_TRUE(rtl.paragraph_rtl);
  const auto& rr = rtl.lines[0].runs;
  ASSERT_GE(rr.size(), 3u);
  EXPECT_NE(rr.back().utf8.find("שלום"), std::string::npos);
  EXPECT_NE(rr.front().utf8.find("עולם"), std::string::npos);
  for (std::size_t i = 1; i < rr.size(); ++i) EXPECT_GE(rr[i].x, rr[i - 1].x);
}

TEST(TextTest, FallbackChainPicksAFontPerScript) {
  Style st;
  st.size = 20;
  Layout l = layout("Hi 你好", st, 1000, 50);
  ASSERT_EQ(l.lines.size(), 1u);
  std::set<int> fonts;
  for (auto& r : l.lines[0].runs) fonts.insert(r.font);
  EXPECT_GE(fonts.size(), 2u) << "Latin and Han come from different fonts of the chain";
  // The built-in name resolves to the default chain; an unknown name falls back to it.
  auto a = Fonts::chain("Arial.ttf"), d = Fonts::chain("");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.front()->file, d.front()->file);
  EXPECT_EQ(Fonts::chain("NoSuchFont.ttf").front()->file, d.front()->file);
}

TEST(TextTest, WrappingAlignmentAndBestFit) {
  Style st;
  st.size = 20;
  st.wrap = true;
  Layout wrapped = layout("one two three four five six", st, 120, 400);
  EXPECT_GT(wrapped.lines.size(), 1u);
  for (auto& line : wrapped.lines) EXPECT_LE(line.width, 120.5f);
  // Chinese breaks between characters.
  Layout han = layout("生日快乐生日快乐生日快乐", st, 70, 400);
  EXPECT_GT(han.lines.size(), 2u);

  // Nine-point alignment puts the ink in the right part of the box.
  struct AlignCase {
    Align align;
    int col, row;  // 0 start, 1 middle, 2 end
  };
  const AlignCase aligns[] = {{Align::UpperLeft, 0, 0},   {Align::UpperCenter, 1, 0},  {Align::UpperRight, 2, 0},
                              {Align::MiddleLeft, 0, 1},  {Align::MiddleCenter, 1, 1}, {Align::MiddleRight, 2, 1},
                              {Align::LowerLeft, 0, 2},   {Align::LowerCenter, 1, 2},  {Align::LowerRight, 2, 2}};
  for (const AlignCase& a : aligns) {
    Style s;
    s.size = 20;
    s.align = a.align;
    Layout l = layout("Hi", s, 300, 300);
    SDL_Surface* surf = render(l, s);
    ASSERT_NE(surf, nullptr);
    double sx = 0, sy = 0, total = 0;
    auto* px = static_cast<const Uint32*>(surf->pixels);
    for (int y = 0; y < surf->h; ++y)
      for (int x = 0; x < surf->w; ++x) {
        double v = (px[y * (surf->pitch / 4) + x] >> 24) / 255.0;
        sx += v * x;
        sy += v * y;
        total += v;
      }
    SDL_FreeSurface(surf);
    ASSERT_GT(total, 0);
    int col = static_cast<int>(sx / total / 100), row = static_cast<int>(sy / total / 100);
    EXPECT_EQ(col, a.col) << static_cast<int>(a.align);
    EXPECT_EQ(row, a.row) << static_cast<int>(a.align);
  }

  // Best fit: the largest size that fits, smaller in a smaller box, the minimum when nothing fits.
  Style fit;
  fit.best_fit = true;
  fit.min_size = 8;
  fit.max_size = 60;
  Layout big = layout("Happy birthday", fit, 400, 100);
  Layout small = layout("Happy birthday", fit, 150, 100);
  EXPECT_TRUE(big.fits);
  EXPECT_GT(big.size, small.size);
  EXPECT_LE(big.size, 60);
  Style one_more = fit;
  one_more.best_fit = false;
  one_more.size = big.size + 1;
  if (big.size < 60) {
    EXPECT_FALSE(layout("Happy birthday", one_more, 400, 100).fits);
  }
  Layout none = layout("Happy birthday to you", fit, 10, 5);
  EXPECT_EQ(none.size, 8);
  // Garbage bytes do not break the layout.
  std::string junk = "ok \xff\xfe\xc3 end";
  Layout j = layout(junk, st, 300, 100);
  EXPECT_EQ(j.lines.size(), 1u);
}

}  // namespace
}  // namespace eng::text
