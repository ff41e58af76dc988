#pragma once
// The comma-separated table reader: the first line names the columns; every later line whose first
// field is not empty becomes a row. Fields are split at commas outside double quotes, quotes at the
// ends of a field and every backslash are removed, and values that read as numbers become numbers.
//
// The two splitting rules are the regular expressions below; they are implemented by linear scans
// (a backtracking matcher would overflow its stack on long lines).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Zell::Localization {

class CSVReader {
 public:
  // A comma outside double quotes: one followed by an even number of quotes up to the line's end.
  static constexpr const char* SPLIT_RE = R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))";
  // Any line break.
  static constexpr const char* LINE_SPLIT_RE = R"(\r\n|\n\r|\n|\r)";

  using Value = std::variant<std::int32_t, float, std::string>;
  using Row = std::map<std::string, Value>;

  static std::vector<Row> Read(std::string_view data);

  // The building blocks, exposed for tests.
  static std::vector<std::string_view> SplitLines(std::string_view data);
  static std::vector<std::string_view> SplitFields(std::string_view line);
  static Value ParseValue(std::string_view field);
  // A value as text: integers in decimal, floats in their shortest form, texts as they are.
  static std::string ToText(const Value& value);
};

}  // namespace Zell::Localization
