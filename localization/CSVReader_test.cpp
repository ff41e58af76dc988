// The comma-separated table reader: line breaks, commas outside quotes, field values.

#include "localization/CSVReader.h"

#include <gtest/gtest.h>

#include <regex>

using Zell::Localization::CSVReader;

namespace {

// Copies the views so that they compare directly with the expected vectors of strings.
std::vector<std::string> strings(const std::vector<std::string_view>& v) { return {v.begin(), v.end()}; }

}  // namespace

// The cases pin the empty lines as well as the texts: a scan that took each break character singly
// would find an extra line in \r\n.
TEST(CSVReader, LinesBreakAtEveryKindOfLineBreak) {
  struct Case {
    std::string data;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\rb", {"a", "b"}},  // one break, not two
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},  // "\n\r" first, then a lone "\n"
      {"a\r\n", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(strings(CSVReader::SplitLines(c.data)), c.lines) << testing::PrintToString(c.data);
}

// The expected fields keep their quotes, since SplitFields only cuts; stripping them is
// ParseValue's work.
TEST(CSVReader, FieldsSplitOnlyAtCommasOutsideQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"", {""}},
      {",a,", {"", "a", ""}},
      {R"(k,"Hello, world",x)", {"k", R"("Hello, world")", "x"}},
      {R"("a,b","c,d")", {R"("a,b")", R"("c,d")"}},
      {R"(k,"say ""hi"", now",x)", {"k", R"("say ""hi"", now")", "x"}},
      // An unbalanced quote: a comma splits when an even number of quotes follows it.
      {R"(a,b",c)", {"a,b\"", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(strings(CSVReader::SplitFields(c.line)), c.fields) << c.line;
}

TEST(CSVReader, TheSplitAgreesWithTheExpressionItStandsFor) {
  // The documented expression on short lines, where a backtracking matcher is still safe.
  const std::regex re(CSVReader::SPLIT_RE);
  // The last two have an odd number of quotes. In the very last, the four commas have 4, 3, 2 and
  // 1 quotes after them, so the first and third split and three fields result.
  const std::string lines[] = {R"(a,"b,c",d)", R"(,,"",",",x)", R"("a""b",c,"d,e,f",)", R"(x,"y,z)", R"(",",",",")"};
  for (const auto& line : lines) {
    // Submatch -1 asks the token iterator for the text between matches, which here is the fields.
    std::vector<std::string> expected(std::sregex_token_iterator(line.begin(), line.end(), re, -1), {});
    if (!line.empty() && line.back() == ',') expected.push_back("");  // the library drops a trailing empty field
    EXPECT_EQ(strings(CSVReader::SplitFields(line)), expected) << line;
  }
}

// The commas among the repeated words have one quote after them, so they stay and the line has
// just three fields, however long it is.
TEST(CSVReader, AMegabyteLineSplitsWithoutTrouble) {
  std::string line;
  line.reserve(1 << 20);
  line += "key,";
  line += '"';
  while (line.size() < (1u << 20)) line += "word, ";
  line += "\",tail";
  auto fields = CSVReader::SplitFields(line);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], "key");
  EXPECT_EQ(fields[2], "tail");
  // And a line of nothing but separators.
  EXPECT_EQ(CSVReader::SplitFields(std::string(1 << 20, ',')).size(), (1u << 20) + 1);
  auto rows = CSVReader::Read("Keys,English\n" + line);
  ASSERT_EQ(rows.size(), 1u);
  // The middle field fills nearly all of the 1048576 characters, so it stays above a million after
  // its quotes are stripped.
  EXPECT_GT(std::get<std::string>(rows[0]["English"]).size(), 1000000u);
}

// Variant equality needs the same alternative as well as the same value, so the type is checked
// too: 1.0 must come out as a float, not as the integer 1.
TEST(CSVReader, FieldValuesBecomeNumbersWhenTheyReadAsNumbers) {
  using V = CSVReader::Value;
  struct Case {
    std::string field;
    V value;
  };
  // Quotes and backslashes are gone before the number tests, hence the quoted 15 is an integer.
  // Fields that fail both tests, such as 1e or 0x10, come back as text.
  const Case cases[] = {
      {"007", V(std::int32_t{7})},
      {"-42", V(std::int32_t{-42})},
      {"+5", V(std::int32_t{5})},
      {" 12 ", V(std::int32_t{12})},
      {"\"15\"", V(std::int32_t{15})},
      {"2147483647", V(std::int32_t{2147483647})},
      {"2147483648", V(2147483648.0f)},  // too big for an integer: a float
      {"1.5", V(1.5f)},
      {"-.25", V(-0.25f)},
      {"3.", V(3.0f)},
      {"1e3", V(1000.0f)},
      {"1.0", V(1.0f)},
      {"\"Hello, world\"", V(std::string("Hello, world"))},
      {"\"\"\"quoted\"\"\"", V(std::string("quoted"))},
      {R"(C:\dir\file)", V(std::string("C:dirfile"))},
      {"12abc", V(std::string("12abc"))},
      {"1e", V(std::string("1e"))},
      {"inf", V(std::string("inf"))},
      {"nan", V(std::string("nan"))},
      {"0x10", V(std::string("0x10"))},
      {"", V(std::string())},
      {"-", V(std::string("-"))},
      {".", V(std::string("."))},
  };
  for (const auto& c : cases) EXPECT_EQ(CSVReader::ParseValue(c.field), c.value) << c.field;
}

// ToText works from the parsed value, not the field, so the zeros of 007 and the point of 1.0 are
// not restored.
TEST(CSVReader, ValuesAsText) {
  EXPECT_EQ(CSVReader::ToText(CSVReader::ParseValue("007")), "7");
  EXPECT_EQ(CSVReader::ToText(CSVReader::ParseValue("1.0")), "1");
  EXPECT_EQ(CSVReader::ToText(CSVReader::ParseValue("0.1")), "0.1");
  // The shortest form from to_chars is 1e+20; ToText then raises the e.
  EXPECT_EQ(CSVReader::ToText(CSVReader::ParseValue("1e20")), "1E+20");
  EXPECT_EQ(CSVReader::ToText(CSVReader::ParseValue("word")), "word");
}

TEST(CSVReader, RowsFollowTheHeader) {
  // Six lines follow the header, counting the empty one after the last break. The one with an
  // empty first field and the two blank ones give no row, which leaves three.
  const std::string data =
      "Keys,English,Russian\r\n"
      "play_btn,\"Play, now\",Играть\r\n"
      ",skipped,row\r\n"
      "\r\n"
      "short,only\r\n"
      "long,a,b,c,d\r\n";
  auto rows = CSVReader::Read(data);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["Keys"], CSVReader::Value(std::string("play_btn")));
  EXPECT_EQ(rows[0]["English"], CSVReader::Value(std::string("Play, now")));
  EXPECT_EQ(rows[0]["Russian"], CSVReader::Value(std::string("Играть")));
  EXPECT_EQ(rows[1].size(), 2u) << "a short row has only the columns it gives";
  // Asked with contains because operator[] would insert the missing column.
  EXPECT_FALSE(rows[1].contains("Russian"));
  EXPECT_EQ(rows[2].size(), 3u) << "fields beyond the header are dropped";

  EXPECT_TRUE(CSVReader::Read("").empty());
  EXPECT_TRUE(CSVReader::Read("Keys,English").empty()) << "a header alone gives no rows";
  // Column names are taken as they stand, quotes included.
  auto quoted = CSVReader::Read("\"Keys\",English\nk,v");
  ASSERT_EQ(quoted.size(), 1u);
  EXPECT_TRUE(quoted[0].contains("\"Keys\""));
}
