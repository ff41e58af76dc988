/*
 * Fixes the number and the spelling of each language, and of the formats of the text tables. The
 * two serve different users: the number is what the saved preference and
 * GameSettings::GetCurrentLang carry, while the name goes through LanguageName into the paths of
 * pictures and text tables. Renumbering a language would therefore change the meaning of saved
 * choices, and renaming one would change which files are looked up.
 */
#pragma once
// The languages of the game; a value's name is also the name of its voice folder.

#include <cstdint>

#include "engine/core/ComponentRegistry.h"

namespace Zell::Localization {

// The numbers have gaps (1 is followed by 3, 39 to 49 are unused), so counting through a range or
// casting an arbitrary integer can give a value without an enumerator. None means that no language
// is set and adds nothing to a path.
enum class Language : std::int32_t {
  None = 0,
  Arabic = 1,
  Belarusian = 3,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Hindi = 50,
};

// Formats of the localized text tables.
enum class TextFormat : std::uint8_t { none = 0, json = 1, xml = 2, Obsolete = 3 };

}  // namespace Zell::Localization

// A language added to the enumeration needs its entry here too: LanguageName falls back to the
// number when it finds no name, so Hindi without an entry would put "50" into paths.
FB_ENUM_NAMES(Zell::Localization::Language, {Zell::Localization::Language::None, "None"},
              {Zell::Localization::Language::Arabic, "Arabic"}, {Zell::Localization::Language::Belarusian, "Belarusian"},
              {Zell::Localization::Language::Catalan, "Catalan"}, {Zell::Localization::Language::Chinese, "Chinese"},
              {Zell::Localization::Language::Czech, "Czech"}, {Zell::Localization::Language::Danish, "Danish"},
              {Zell::Localization::Language::Dutch, "Dutch"}, {Zell::Localization::Language::English, "English"},
              {Zell::Localization::Language::Finnish, "Finnish"}, {Zell::Localization::Language::French, "French"},
              {Zell::Localization::Language::German, "German"}, {Zell::Localization::Language::Greek, "Greek"},
              {Zell::Localization::Language::Hebrew, "Hebrew"}, {Zell::Localization::Language::Indonesian, "Indonesian"},
              {Zell::Localization::Language::Italian, "Italian"}, {Zell::Localization::Language::Japanese, "Japanese"},
              {Zell::Localization::Language::Korean, "Korean"}, {Zell::Localization::Language::Norwegian, "Norwegian"},
              {Zell::Localization::Language::Polish, "Polish"}, {Zell::Localization::Language::Portuguese, "Portuguese"},
              {Zell::Localization::Language::Romanian, "Romanian"}, {Zell::Localization::Language::Russian, "Russian"},
              {Zell::Localization::Language::Spanish, "Spanish"}, {Zell::Localization::Language::Swedish, "Swedish"},
              {Zell::Localization::Language::Thai, "Thai"}, {Zell::Localization::Language::Turkish, "Turkish"},
              {Zell::Localization::Language::Ukrainian, "Ukrainian"}, {Zell::Localization::Language::Hindi, "Hindi"});

FB_ENUM_NAMES(Zell::Localization::TextFormat, {Zell::Localization::TextFormat::none, "none"},
              {Zell::Localization::TextFormat::json, "json"}, {Zell::Localization::TextFormat::xml, "xml"},
              {Zell::Localization::TextFormat::Obsolete, "Obsolete"});
