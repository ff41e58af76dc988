#pragma once
// A text table: key/text pairs in file order, read from json, xml or the comma-separated table
// that holds every language in one file.
//
//   json: {"data": [{"key": "play_btn", "text": "Play"}, ...]}
//   xml:  <LocalizationText><data><LocalTextData><key>play_btn</key><text>Play</text></LocalTextData>
//         ...</data></LocalizationText>
//   comma-separated (TextFormat::Obsolete): a header line "Keys,English,Russian,..." and one line
//         per key; the language's column gives the texts.

#include <memory>
#include <string>
#include <vector>

#include "localization/Language.h"

namespace Zell::Localization {

struct LocalTextData {
  std::string key;
  std::string text;
};

class LocalizationText {
 public:
  static constexpr const char* empty = "####";

  std::vector<LocalTextData> data;

  // The text of the first entry whose key equals `key`; "####" and an error when there is none.
  std::string operator[](const std::string& key) const;

  // Reads `content` in `format`. False (and `result` empty) when the content is not a table of
  // that format; `lang_key` names the column of the comma-separated table.
  static bool TryParse(const std::string& content, TextFormat format, std::shared_ptr<LocalizationText>& result,
                       const std::string& lang_key);
};

}  // namespace Zell::Localization
