/*
 * Turns UTF-8 text into positioned lines and draws them into an SDL surface. `layout` decodes the
 * text once and hands it to a `Shaper`, which works at one pixel size: it splits the text at
 * newlines, gives each character a direction level, a script and a font, picks line ends by
 * measuring, then puts each line's runs in visual order and aligns them in the box. With best fit,
 * `layout` repeats this at several sizes. `render` rebuilds the font chain from the style and
 * looks up each run's font by its index there, so it needs the same style that `layout` was given.
 * Measuring and drawing share the cached fonts and set direction and script on them before each
 * use.
 */
#include "engine/text/TextLayout.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/text/Fonts.h"

namespace eng::text {

namespace {

// Never fails: malformed input becomes U+FFFD. A bad lead byte or a missing continuation byte
// costs one byte, and decoding resumes at the next, so in "\xC3 end" the 0xC3 is replaced and the
// space after it is kept.
std::vector<std::uint32_t> decodeUtf8(std::string_view s) {
  std::vector<std::uint32_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out.push_back(0xFFFD); ++i; continue; }
    // The sequence would run past the end of the input, so one U+FFFD stands for what is left and
    // decoding stops.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      // Each continuation byte adds six low bits: E4 BD A0 goes 0x4, 0x13D, 0x4F60.
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    // Four bytes can carry values up to 0x1FFFFF; those past the Unicode limit are replaced, but
    // the whole sequence is still consumed.
    out.push_back(cp > 0x10FFFF ? 0xFFFD : cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Inverse of the decoder, used to rebuild the text of a run. U+00E9 becomes C3 A9: the top bits 3
// go into 0xC0, the low six bits 0x29 into 0x80.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) out += static_cast<char>(cp);
  else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
  else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decides where lines may break, what is trimmed from line ends and which characters keep the
// preceding font. Newline is not listed because paragraphs are split at it beforehand.
bool isSpace(std::uint32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

// Scripts written without spaces between words: a line may break between any two characters.
bool breaksAnywhere(hb_script_t s) {
  return s == HB_SCRIPT_HAN || s == HB_SCRIPT_HIRAGANA || s == HB_SCRIPT_KATAKANA || s == HB_SCRIPT_THAI ||
         s == HB_SCRIPT_LAO || s == HB_SCRIPT_KHMER;
}

std::string scriptTag(hb_script_t s) {
  // hb_tag_to_string writes four characters and no terminator; the fifth zero ends the string.
  char tag[5] = {0, 0, 0, 0, 0};
  hb_tag_to_string(hb_script_to_iso15924_tag(s), tag);
  return tag;
}

// These settings stay on the TTF_Font, which is cached and shared between runs, so call this right
// before each measure or draw. Otherwise a run would be shaped with the direction and script of
// the one before it.
void setRunProperties(TTF_Font* font, bool rtl, const std::string& script) {
  TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  if (script.size() == 4) TTF_SetFontScriptName(font, script.c_str());
}

// One paragraph, analysed.
struct Paragraph {
  // The four vectors are parallel: one entry per character, indexed from the start of the
  // paragraph and not of the text.
  std::vector<std::uint32_t> cps;
  std::vector<FriBidiLevel> levels;
  std::vector<int> font;
  std::vector<hb_script_t> script;
  int first = 0;  // index of its first character in the whole text
  bool rtl = false;
};

// Holds a reference to the style, so the style must outlive it. The size is fixed per instance;
// trying another size means building another Shaper.
struct Shaper {
  const Style& style;
  int size;
  std::vector<const FontFace*> chain;

  // `i` must be a valid chain position, as it is not checked here. The result may be null, which
  // callers have to handle.
  TTF_Font* fontAt(int i) const { return Fonts::open(*chain[static_cast<std::size_t>(i)], size, style.bold); }

  // Fills the per-character vectors in three passes: direction levels, scripts, then fonts. The
  // later steps only compare these values, so line breaking can cut the paragraph anywhere without
  // analysing it again.
  void analyse(Paragraph& p) const {
    int n = static_cast<int>(p.cps.size());
    p.levels.assign(static_cast<std::size_t>(n), 0);
    p.font.assign(static_cast<std::size_t>(n), 0);
    p.script.assign(static_cast<std::size_t>(n), HB_SCRIPT_COMMON);
    if (n == 0) return;
    std::vector<FriBidiCharType> types(static_cast<std::size_t>(n));
    std::vector<FriBidiBracketType> brackets(static_cast<std::size_t>(n));
    std::vector<FriBidiChar> chars(p.cps.begin(), p.cps.end());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    // FRIBIDI_PAR_ON asks FriBidi to find the paragraph direction from the text; the call writes
    // the resolved direction back into `base`. It returns 0 on failure, and then all levels become
    // 0, plain left to right.
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, p.levels.data()))
      std::fill(p.levels.begin(), p.levels.end(), 0);
    p.rtl = FRIBIDI_IS_RTL(base);

    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    hb_script_t last = HB_SCRIPT_INVALID;
    for (int i = 0; i < n; ++i) {
      hb_script_t s = hb_unicode_script(uf, p.cps[static_cast<std::size_t>(i)]);
      // Spaces, digits, punctuation and combining marks have no script of their own and continue
      // the preceding one, so they do not split a run. Before the first real script this leaves
      // HB_SCRIPT_INVALID, which the backward pass below fills in; text with no real script at all
      // ends up as Latin.
      if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) s = last;
      p.script[static_cast<std::size_t>(i)] = s;
      if (s != HB_SCRIPT_INVALID) last = s;
    }
    // Leading neutral characters take the first real script.
    hb_script_t next = HB_SCRIPT_LATIN;
    for (int i = n - 1; i >= 0; --i) {
      auto& s = p.script[static_cast<std::size_t>(i)];
      if (s == HB_SCRIPT_INVALID) s = next;
      else next = s;
    }
    int chain_n = static_cast<int>(chain.size());
    int prev = -1;
    for (int i = 0; i < n; ++i) {
      std::uint32_t c = p.cps[static_cast<std::size_t>(i)];
      hb_unicode_general_category_t cat = hb_unicode_general_category(uf, c);
      bool mark = cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                  cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
                  c == 0x200C || c == 0x200D;
      bool neutral = isSpace(c) || hb_unicode_script(uf, c) == HB_SCRIPT_COMMON;
      int chosen = -1;
      if (prev >= 0 && (mark || neutral)) {
        TTF_Font* f = fontAt(prev);
        // A mark or joiner stays in its base character's font even without a glyph check, since
        // shaping can only combine characters of the same run. A space or common character stays
        // only if that font has it, which avoids needless font switches inside a phrase.
        if (mark || (f && TTF_GlyphIsProvided32(f, c))) chosen = prev;
      }
      for (int k = 0; chosen < 0 && k < chain_n; ++k) {
        TTF_Font* f = fontAt(k);
        if (f && TTF_GlyphIsProvided32(f, c)) chosen = k;
      }
      // No font has the character: keep the current font, or the first one at the start, so that
      // the index is always usable.
      if (chosen < 0) chosen = prev >= 0 ? prev : 0;
      p.font[static_cast<std::size_t>(i)] = chosen;
      prev = chosen;
    }
  }

  // Runs of [a, b) in logical order: same level, font and script.
  std::vector<Run> itemise(const Paragraph& p, int a, int b) const {
    std::vector<Run> runs;
    int i = a;
    while (i < b) {
      auto ui = static_cast<std::size_t>(i);
      int j = i + 1;
      while (j < b && p.levels[static_cast<std::size_t>(j)] == p.levels[ui] &&
             p.font[static_cast<std::size_t>(j)] == p.font[ui] && p.script[static_cast<std::size_t>(j)] == p.script[ui])
        ++j;
      Run r;
      // `first` counts from the start of the whole text, while `i` counts within the paragraph.
      r.first = p.first + i;
      r.count = j - i;
      // Odd embedding levels are right to left, even ones left to right.
      r.rtl = (p.levels[ui] & 1) != 0;
      r.font = p.font[ui];
      r.script = scriptTag(p.script[ui]);
      for (int k = i; k < j; ++k) appendUtf8(r.utf8, p.cps[static_cast<std::size_t>(k)]);
      runs.push_back(std::move(r));
      i = j;
    }
    return runs;
  }

  // Stores the shaped width in the run and returns it. If the font cannot be opened or measuring
  // fails, the run keeps its width of 0 and the line is laid out without room for it.
  float measure(Run& r) const {
    TTF_Font* f = fontAt(r.font);
    if (!f || r.utf8.empty()) return 0;
    setRunProperties(f, r.rtl, r.script);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, r.utf8.c_str(), &w, &h) != 0) return 0;
    r.width = static_cast<float>(w);
    return r.width;
  }

  // Measures [a, b) by shaping whole runs, because joining and kerning make a text's width differ
  // from the sum of its characters. The runs are thrown away; the chosen lines are itemised and
  // measured again.
  float width(const Paragraph& p, int a, int b) const {
    float w = 0;
    for (auto& r : itemise(p, a, b)) w += measure(r);
    return w;
  }

  // Reorders runs (logical order in, with their levels) into visual order.
  static void reorder(std::vector<Run>& runs, const std::vector<int>& levels) {
    if (runs.empty()) return;
    int hi = *std::max_element(levels.begin(), levels.end());
    // Larger than any real level, so with no odd level the loop below does not run and the order
    // stays as it is.
    int lo_odd = 1000;
    for (int l : levels)
      if (l & 1) lo_odd = std::min(lo_odd, l);
    std::vector<int> lv = levels;
    for (int level = hi; level >= lo_odd && level > 0; --level) {
      std::size_t i = 0;
      while (i < runs.size()) {
        if (lv[i] >= level) {
          std::size_t j = i;
          while (j < runs.size() && lv[j] >= level) ++j;
          std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
          // The levels move together with their runs, or the next pass would group the wrong ones.
          std::reverse(lv.begin() + static_cast<long>(i), lv.begin() + static_cast<long>(j));
          i = j;
        } else {
          ++i;
        }
      }
    }
  }

  Layout run(const std::vector<std::uint32_t>& cps, float box_w, float box_h) const {
    Layout out;
    out.size = size;
    out.box_width = box_w;
    out.box_height = box_h;
    for (auto* f : chain) out.fonts.push_back(f->file);
    TTF_Font* primary = chain.empty() ? nullptr : fontAt(0);
    if (!primary) {
      // Without a usable first font there are no line metrics, so no lines are produced and only
      // empty text counts as fitting.
      out.fits = cps.empty();
      return out;
    }
    float line_h = static_cast<float>(TTF_FontLineSkip(primary)) * std::max(0.1f, style.line_spacing);
    bool any_overflow = false;

    std::size_t start = 0;
    bool first_paragraph = true;
    // The `<=` lets an empty paragraph through at the very end: empty text gives one empty line,
    // and "a\n" gives two lines.
    while (start <= cps.size()) {
      std::size_t end = start;
      while (end < cps.size() && cps[end] != '\n') ++end;
      Paragraph p;
      p.first = static_cast<int>(start);
      p.cps.assign(cps.begin() + static_cast<long>(start), cps.begin() + static_cast<long>(end));
      // Turns the carriage return of a CRLF ending into a space, which is then trimmed from the
      // line end.
      for (auto& c : p.cps)
        if (c == '\r') c = ' ';
      analyse(p);
      if (first_paragraph) out.paragraph_rtl = p.rtl;
      first_paragraph = false;
      int n = static_cast<int>(p.cps.size());

      // Break opportunities: after spaces, and around characters of scripts without spaces.
      std::vector<int> breaks;  // candidate line ends (exclusive)
      // A break falls after the last space of a group, so "ab  cd" can break only at 4 and the
      // spaces stay on the earlier line. No break is put before a combining mark, which would part
      // it from its base.
      for (int i = 1; i < n; ++i) {
        std::uint32_t prev = p.cps[static_cast<std::size_t>(i - 1)], cur = p.cps[static_cast<std::size_t>(i)];
        bool after_space = isSpace(prev) && !isSpace(cur);
        bool cjk = breaksAnywhere(p.script[static_cast<std::size_t>(i - 1)]) ||
                   breaksAnywhere(p.script[static_cast<std::size_t>(i)]);
        hb_unicode_general_category_t cat = hb_unicode_general_category(hb_unicode_funcs_get_default(), cur);
        bool mark = cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK;
        if (after_space || (cjk && !mark && !isSpace(cur))) breaks.push_back(i);
      }
      breaks.push_back(n);

      // Spaces at a line end count neither for fitting nor for alignment.
      auto trimmed_end = [&](int a, int b) {
        while (b > a && isSpace(p.cps[static_cast<std::size_t>(b - 1)])) --b;
        return b;
      };
      std::vector<std::pair<int, int>> lines;
      int line_start = 0;
      if (!style.wrap || box_w <= 0) {
        lines.push_back({0, n});
      } else {
        int last_fit = -1;
        // Greedy filling: `last_fit` is the furthest break that fitted on the current line, -1 if
        // none yet. With breaks 4, 8, 13 where [0, 8) fits and [0, 13) does not, line {0, 8} is
        // stored and 13 is tried again from 8.
        for (std::size_t k = 0; k < breaks.size(); ++k) {
          int cand = breaks[k];
          float w = width(p, line_start, trimmed_end(line_start, cand));
          // Half a pixel of slack absorbs fractional box sizes, as run widths are whole pixels.
          if (w <= box_w + 0.5f || last_fit < 0) {
            if (w > box_w + 0.5f) {
              // A single word wider than the box stays on its own line.
              lines.push_back({line_start, cand});
              line_start = cand;
              last_fit = -1;
              continue;
            }
            last_fit = cand;
            continue;
          }
          lines.push_back({line_start, last_fit});
          line_start = last_fit;
          last_fit = -1;
          // Cannot wrap below zero, because `last_fit` was set by an earlier candidate. It cannot
          // loop forever either: with `last_fit` at -1 the retry is accepted in one way or the
          // other.
          --k;  // this candidate starts over on the new line
        }
        if (line_start < n || lines.empty()) lines.push_back({line_start, n});
      }
      for (auto [a, b] : lines) {
        b = trimmed_end(a, b);
        Line line;
        std::vector<Run> runs = itemise(p, a, b);
        std::vector<int> lv;
        // Levels are collected in logical order, before reordering, because `reorder` pairs them
        // with the runs by index.
        for (auto& r : runs) lv.push_back(p.levels[static_cast<std::size_t>(r.first - p.first)]);
        for (auto& r : runs) measure(r);
        reorder(runs, lv);
        float x = 0;
        for (auto& r : runs) {
          r.x = x;
          x += r.width;
        }
        line.runs = std::move(runs);
        line.width = x;
        line.height = line_h;
        if (box_w > 0 && x > box_w + 0.5f) any_overflow = true;
        out.lines.push_back(std::move(line));
      }
      if (end >= cps.size()) break;
      start = end + 1;
    }

    float total_h = line_h * static_cast<float>(out.lines.size());
    // Relies on the order of the Align values, three columns per row: MiddleRight is 5, so row 1
    // and column 2.
    int row = static_cast<int>(style.align) / 3, col = static_cast<int>(style.align) % 3;
    float y0 = row == 0 ? 0 : row == 1 ? (box_h - total_h) / 2 : box_h - total_h;
    float content_w = 0;
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
      Line& l = out.lines[i];
      // Goes negative for a line wider than the box when centred or right-aligned: width 140 in a
      // box of 100 gives -20 when centred. Drawing cuts what sticks out.
      l.x = col == 0 ? 0 : col == 1 ? (box_w - l.width) / 2 : box_w - l.width;
      l.y = y0 + line_h * static_cast<float>(i);
      content_w = std::max(content_w, l.width);
    }
    out.content_width = content_w;
    out.content_height = total_h;
    out.fits = total_h <= box_h + 0.5f && !any_overflow;
    // Comes after `fits` is set, so text that had to be cut is still reported as not fitting and
    // best fit keeps looking for a smaller size.
    if (style.truncate) {
      // Lines below the box are dropped (the first line always stays).
      while (out.lines.size() > 1 && out.lines.back().y + line_h > box_h + 0.5f) out.lines.pop_back();
    }
    return out;
  }
};

}  // namespace

// Best fit is a binary search over whole sizes, with a full layout at each step. It takes for
// granted that if one size fits, smaller ones do too. For 10 to 40 it tries 25 first, then
// continues in 26 to 40 or 10 to 24.
Layout layout(std::string_view utf8, const Style& style, float box_width, float box_height) {
  std::vector<std::uint32_t> cps = decodeUtf8(utf8);
  auto chain = Fonts::chain(style.font);
  if (!style.best_fit) {
    Shaper s{style, std::max(1, style.size), chain};
    return s.run(cps, box_width, box_height);
  }
  // Sizes are kept at 1 or more, and a minimum above the maximum is lowered to the maximum.
  int lo = std::max(1, std::min(style.min_size, style.max_size)), hi = std::max(lo, style.max_size);
  // The largest size that fits; the minimum when none does.
  Layout best;
  bool have = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    Shaper s{style, mid, chain};
    Layout l = s.run(cps, box_width, box_height);
    if (l.fits) {
      best = std::move(l);
      have = true;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (!have) {
    // The minimum is worked out again because the search has moved `lo`.
    Shaper s{style, std::max(1, std::min(style.min_size, style.max_size)), chain};
    best = s.run(cps, box_width, box_height);
  }
  return best;
}

// Draws each run as a white glyph surface and uses only its alpha, giving every pixel the colour
// `rgb`. Returns null for an empty box or when the surface cannot be created; if the first font is
// unavailable the result is a fully transparent surface.
SDL_Surface* render(const Layout& l, const Style& style, SDL_Point* origin, Uint32 rgb) {
  rgb &= 0xFFFFFF;
  int w = static_cast<int>(std::ceil(l.box_width)), h = static_cast<int>(std::ceil(l.box_height));
  if (w <= 0 || h <= 0) return nullptr;
  int cx = 0, cy = 0;
  if (origin) {
    // Only the lines' area (with a margin for overhanging glyphs), inside the box.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Line& line : l.lines) {
      x0 = std::min(x0, line.x);
      x1 = std::max(x1, line.x + line.width);
      y0 = std::min(y0, line.y);
      y1 = std::max(y1, line.y + line.height);
    }
    // Glyphs may reach beyond their measured width, so the area grows by a quarter of the size
    // plus 2: 7 pixels at size 20.
    float margin = static_cast<float>(l.size) * 0.25f + 2;
    if (l.lines.empty()) x0 = y0 = x1 = y1 = 0;
    int ix0 = std::clamp(static_cast<int>(std::floor(x0 - margin)), 0, w);
    int iy0 = std::clamp(static_cast<int>(std::floor(y0 - margin)), 0, h);
    int ix1 = std::clamp(static_cast<int>(std::ceil(x1 + margin)), 0, w);
    int iy1 = std::clamp(static_cast<int>(std::ceil(y1 + margin)), 0, h);
    // Lines entirely outside the box leave nothing to show; a 1x1 surface keeps the result valid.
    if (ix1 <= ix0 || iy1 <= iy0) {
      ix0 = iy0 = 0;
      ix1 = iy1 = 1;
    }
    cx = ix0;
    cy = iy0;
    w = ix1 - ix0;
    h = iy1 - iy0;
    *origin = {cx, cy};
  }
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!target) return nullptr;
  // Alpha 0 but already in the text colour, so filtering at glyph edges does not mix in black.
  SDL_FillRect(target, nullptr, rgb);
  auto chain = Fonts::chain(style.font);
  if (chain.empty()) return target;
  TTF_Font* primary = Fonts::open(*chain[0], l.size, style.bold);
  if (!primary) return target;
  float ascent = static_cast<float>(TTF_FontAscent(primary));
  // Space added by line spacing, shared equally above and below the text. With a line skip of 20
  // and a height of 30 the baseline moves down by 5. The first line stands for all, as they share
  // one height.
  float extra = (l.lines.empty() ? 0 : l.lines[0].height) - static_cast<float>(TTF_FontLineSkip(primary));
  auto* dst = static_cast<Uint32*>(target->pixels);
  int dpitch = target->pitch / 4;
  for (const Line& line : l.lines) {
    float baseline = line.y + extra / 2 + ascent;
    for (const Run& r : line.runs) {
      if (r.utf8.empty() || r.font >= static_cast<int>(chain.size())) continue;
      TTF_Font* f = Fonts::open(*chain[static_cast<std::size_t>(r.font)], l.size, style.bold);
      if (!f) continue;
      setRunProperties(f, r.rtl, r.script);
      SDL_Surface* s = TTF_RenderUTF8_Blended(f, r.utf8.c_str(), SDL_Color{255, 255, 255, 255});
      if (!s) continue;
      if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = c;
        if (!s) continue;
      }
      int ox = static_cast<int>(std::lround(line.x + r.x)) - cx;
      // Subtracting the run font's own ascent puts all fonts on one baseline: with ascents of 20
      // for the first font and 24 for a fallback, the fallback's surface starts 4 pixels higher.
      int oy = static_cast<int>(std::lround(baseline - static_cast<float>(TTF_FontAscent(f)))) - cy;
      SDL_LockSurface(s);
      auto* src = static_cast<const Uint32*>(s->pixels);
      int spitch = s->pitch / 4;
      for (int y = 0; y < s->h; ++y) {
        int ty = oy + y;
        if (ty < 0 || ty >= h) continue;
        for (int x = 0; x < s->w; ++x) {
          int tx = ox + x;
          if (tx < 0 || tx >= w) continue;
          Uint32 sa = src[y * spitch + x] >> 24;
          if (!sa) continue;
          Uint32& d = dst[ty * dpitch + tx];
          Uint32 da = d >> 24;
          // Runs can overlap at their edges, so alpha is accumulated instead of overwritten: 128
          // over 128 gives 128 + 128 * 127 / 255 = 191. The result cannot exceed 255.
          Uint32 a = sa + da * (255 - sa) / 255;
          d = (a << 24) | rgb;
        }
      }
      SDL_UnlockSurface(s);
      SDL_FreeSurface(s);
    }
  }
  return target;
}

}  // namespace eng::text
