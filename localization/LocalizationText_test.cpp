// Text tables: the three formats, what is refused, and lookups.

#include "localization/LocalizationText.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

using namespace Zell::Localization;

namespace {

// Collects error messages for as long as it lives. The sink holds this object's address and the
// destructor removes the sink by its token, so an instance must not be copied or moved.
class LogCapture {
 public:
  LogCapture() {
    token_ = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      // Warnings are dropped, so the ones about skipped entries never show up in errors.
      if (level == eng::LogLevel::Error) errors.emplace_back(text);
    });
  }
  ~LogCapture() { eng::log::removeSink(token_); }
  std::vector<std::string> errors;

 private:
  int token_;
};

// Covers two ways of writing markup characters in a text: the predefined entity, read as "Play &
// win", and a CDATA section, read as "Yes <sure>".
const char* kXmlTable = R"(<?xml version="1.0" encoding="utf-8"?>
<LocalizationText>
  <data>
    <LocalTextData><key>play_btn</key><text>Play &amp; win</text></LocalTextData>
    <LocalTextData><key>yes</key><text><![CDATA[Yes <sure>]]></text></LocalTextData>
  </data>
</LocalizationText>)";

}  // namespace

// Runs each row through TryParse with "Chinese" as the language key, which only the
// comma-separated format uses. To cover another content, add a row.
TEST(LocalizationText, EveryFormatReadsItsTableAndRefusesWhatIsNotOne) {
  struct Case {
    const char* name;
    std::string content;
    TextFormat format;
    bool ok;
    // The expected pairs in file order. Refused rows leave this empty, and it is not compared for
    // them.
    std::vector<std::pair<std::string, std::string>> entries;
  };
  // In the row about skipped entries, the object without a key and the bare 7 are dropped; "a" has
  // no text and gets an empty one, and the number 3 becomes "3". Four entries therefore leave two
  // pairs.
  const Case cases[] = {
      {"json table", R"({"data":[{"key":"play_btn","text":"Play"},{"key":"yes","text":"Yes"}]})", TextFormat::json, true,
       {{"play_btn", "Play"}, {"yes", "Yes"}}},
      {"json empty table", R"({"data":[]})", TextFormat::json, true, {}},
      {"json entries without a key are skipped", R"({"data":[{"text":"x"},7,{"key":"a"},{"key":"n","text":3}]})",
       TextFormat::json, true, {{"a", ""}, {"n", "3"}}},
      {"json without data", R"({"items":[{"key":"a","text":"b"}]})", TextFormat::json, false, {}},
      {"json data not a list", R"({"data":{"key":"a"}})", TextFormat::json, false, {}},
      {"json not an object", R"([{"key":"a","text":"b"}])", TextFormat::json, false, {}},
      {"json garbage", "<html>502 Bad Gateway</html>", TextFormat::json, false, {}},
      {"json empty", "", TextFormat::json, false, {}},
      {"xml table", kXmlTable, TextFormat::xml, true, {{"play_btn", "Play & win"}, {"yes", "Yes <sure>"}}},
      {"xml root not a table", "<Other><data><LocalTextData><key>a</key><text>b</text></LocalTextData></data></Other>",
       TextFormat::xml, false, {}},
      {"xml table without data", "<LocalizationText/>", TextFormat::xml, false, {}},
      {"xml broken", "<LocalizationText><data>", TextFormat::xml, false, {}},
      {"xml garbage", "{\"data\":[]}", TextFormat::xml, false, {}},
      {"table with the column", "Keys,English,Chinese\nplay_btn, Play ,开始\n", TextFormat::Obsolete, true,
       {{"play_btn", "开始"}}},
      {"table without the column", "Keys,English\nplay_btn,Play\n", TextFormat::Obsolete, false, {}},
      {"table without rows", "Keys,Chinese\n", TextFormat::Obsolete, false, {}},
      {"no format", R"({"data":[]})", TextFormat::none, false, {}},
  };
  for (const auto& c : cases) {
    // Starts out non-null on purpose: the nullptr check below then proves that a refused content
    // clears the caller's pointer.
    std::shared_ptr<LocalizationText> table = std::make_shared<LocalizationText>();
    bool ok = LocalizationText::TryParse(c.content, c.format, table, "Chinese");
    EXPECT_EQ(ok, c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(table, nullptr) << c.name << ": a refused content gives no table";
      continue;
    }
    ASSERT_NE(table, nullptr) << c.name << ": an accepted content always gives a table";
    std::vector<std::pair<std::string, std::string>> got;
    // LocalTextData has no equality operator, so the entries are copied into pairs that can be
    // compared as a whole.
    for (auto& e : table->data) got.emplace_back(e.key, e.text);
    EXPECT_EQ(got, c.entries) << c.name;
  }
}

// Both documents must still be accepted: the document type is skipped, and a reference to an
// entity it declares stays in the text as it was written.
TEST(LocalizationText, XmlDocumentTypesExpandNothing) {
  // An external entity and a nested entity bomb: neither is read or expanded.
  const std::string external = R"(<?xml version="1.0"?>
<!DOCTYPE LocalizationText [<!ENTITY secret SYSTEM "file:///etc/passwd">]>
<LocalizationText><data><LocalTextData><key>k</key><text>&secret;</text></LocalTextData></data></LocalizationText>)";
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE LocalizationText [<!ENTITY a0 \"ha\">";
  // Each level refers ten times to the one before it. With a0 being two characters, a full
  // expansion of a9 would be 2 * 10^9 characters, so expanding it would show up as memory use or a
  // hang and not only as a failed check.
  for (int i = 1; i < 10; ++i) {
    std::string refs;
    for (int j = 0; j < 10; ++j) refs += "&a" + std::to_string(i - 1) + ";";
    bomb += "<!ENTITY a" + std::to_string(i) + " \"" + refs + "\">";
  }
  bomb += "]>\n<LocalizationText><data><LocalTextData><key>k</key><text>&a9;</text></LocalTextData></data></LocalizationText>";
  for (const std::string& doc : {external, bomb}) {
    std::shared_ptr<LocalizationText> table;
    ASSERT_TRUE(LocalizationText::TryParse(doc, TextFormat::xml, table, "English"));
    ASSERT_EQ(table->data.size(), 1u);
    // The unexpanded references are 8 characters ("&secret;") and 4 ("&a9;"), so 16 leaves room
    // for them while an expanded bomb would be far above it.
    EXPECT_LT(table->data[0].text.size(), 16u) << table->data[0].text;
    // Looks for a piece of text typical of the file that the external entity names, which would
    // mean the file had been read.
    EXPECT_EQ(table->data[0].text.find("root:"), std::string::npos);
  }
}

TEST(LocalizationText, TheCommaTableKeepsQuotedCommasAndTurnsNumbersIntoTheirDigits) {
  const std::string data =
      "Keys,English,Russian\r\n"
      "greeting,\"Hello, friend\",\"Привет, друг\"\r\n"
      "count,007,007\r\n";
  std::shared_ptr<LocalizationText> english, russian;
  ASSERT_TRUE(LocalizationText::TryParse(data, TextFormat::Obsolete, english, "English"));
  // Russian is the last column, so this also covers the \r\n line ends: a carriage return left on
  // the header would change the column's name and the content would be refused.
  ASSERT_TRUE(LocalizationText::TryParse(data, TextFormat::Obsolete, russian, "Russian"));
  EXPECT_EQ((*english)["greeting"], "Hello, friend");
  EXPECT_EQ((*russian)["greeting"], "Привет, друг");
  // The reader takes the cell as a number before it is turned back into text, which is where the
  // leading zeros go.
  EXPECT_EQ((*english)["count"], "7");
}

TEST(LocalizationText, LookupTakesTheFirstExactKeyAndReportsAMissingOne) {
  LocalizationText table;
  // Two entries share a key and a third differs only in case, so the lookups below show both the
  // first-match rule and the exact comparison.
  table.data = {{"play_btn", "Play"}, {"Play_btn", "other case"}, {"play_btn", "second"}};
  LogCapture log;
  EXPECT_EQ(table["play_btn"], "Play");
  EXPECT_EQ(table["Play_btn"], "other case");
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(table["rate_btn"], "####");
  // The message is compared in full, including its two spaces before "does". The list holding one
  // element also shows that the two successful lookups logged no error.
  EXPECT_EQ(log.errors, std::vector<std::string>{"LocalizationManager: Text with key 'rate_btn'  does not exist ."});
}
