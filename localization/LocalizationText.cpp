/*
 * Turns file content into a table of key/text pairs and looks texts up in it. TryParse fills a new
 * table through the parser for the given format and hands it out only when that parser succeeds,
 * so a partly read table never reaches the caller. The parsers refuse content whose overall shape
 * is wrong, but a single entry without a key costs only a warning and is skipped. Duplicate keys
 * stay in the table, and the lookup scans from the front.
 */
#include "localization/LocalizationText.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "engine/core/Log.h"
#include "localization/CSVReader.h"

namespace Zell::Localization {

namespace {

// Strips six ASCII characters only, so the bytes of UTF-8 letters are never touched. A string of
// nothing but whitespace becomes empty.
std::string trim(const std::string& s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool parseJson(const std::string& content, LocalizationText& table) {
  // The last argument turns exceptions off: malformed content comes back as a discarded value,
  // which the next line checks.
  auto json = nlohmann::json::parse(content, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  auto data = json.find("data");
  if (data == json.end() || !data->is_array()) return false;
  std::size_t index = 0;
  for (const auto& entry : *data) {
    // Counted from 1 and before any skip, so the number in the warning is the entry's place in the
    // file.
    ++index;
    auto key = entry.is_object() ? entry.find("key") : entry.end();
    if (!entry.is_object() || key == entry.end() || !key->is_string()) {
      eng::log::warning("LocalizationText: entry " + std::to_string(index) + " has no text key; skipped");
      continue;
    }
    // An entry without a usable text is kept with an empty one. A number is written out, so
    // "text": 3 gives "3"; other types leave the text empty.
    std::string text;
    if (auto t = entry.find("text"); t != entry.end()) {
      if (t->is_string()) text = t->get<std::string>();
      else if (t->is_number()) text = t->dump();
    }
    table.data.push_back({key->get<std::string>(), std::move(text)});
  }
  return true;
}

bool parseXml(const std::string& content, LocalizationText& table) {
  pugi::xml_document doc;
  // Document type declarations are skipped, never read: no entity of the document is expanded and
  // nothing outside the text is ever loaded. Only the five predefined entities and character
  // references are decoded.
  const unsigned options = pugi::parse_default & ~pugi::parse_doctype;
  pugi::xml_parse_result parsed = doc.load_buffer(content.data(), content.size(), options, pugi::encoding_utf8);
  if (!parsed) return false;
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "LocalizationText") return false;
  pugi::xml_node data = root.child("data");
  if (!data) return false;
  std::size_t index = 0;
  for (pugi::xml_node entry : data.children("LocalTextData")) {
    ++index;
    pugi::xml_node key = entry.child("key");
    // Only a missing key element is skipped. For an absent or empty element text().get() gives "",
    // so an entry without a text element is kept with an empty text.
    if (!key) {
      eng::log::warning("LocalizationText: entry " + std::to_string(index) + " has no text key; skipped");
      continue;
    }
    table.data.push_back({key.text().get(), entry.child("text").text().get()});
  }
  return true;
}

bool parseTable(const std::string& content, LocalizationText& table, const std::string& lang_key) {
  auto rows = CSVReader::Read(content);
  // The column is looked for in the first data row, not in the header, so a table that has only
  // its header line is refused as well.
  if (rows.empty() || !rows.front().contains(lang_key)) return false;
  std::size_t index = 0;
  for (const auto& row : rows) {
    ++index;
    auto key = row.find("Keys");
    auto text = row.find(lang_key);
    if (key == row.end() || text == row.end()) {
      eng::log::warning("LocalizationText: row " + std::to_string(index) + " has no " +
                        (key == row.end() ? std::string("Keys") : lang_key) + " value; skipped");
      continue;
    }
    table.data.push_back({trim(CSVReader::ToText(key->second)), trim(CSVReader::ToText(text->second))});
  }
  return true;
}

}  // namespace

std::string LocalizationText::operator[](const std::string& key) const {
  for (const auto& entry : data)
    if (entry.key == key) return entry.text;
  eng::log::error("LocalizationManager: Text with key '" + key + "'  does not exist .");
  return empty;
}

bool LocalizationText::TryParse(const std::string& content, TextFormat format, std::shared_ptr<LocalizationText>& result,
                                const std::string& lang_key) {
  // Cleared before parsing, so a table the caller held earlier does not survive a refused content.
  result.reset();
  auto table = std::make_shared<LocalizationText>();
  bool ok = false;
  switch (format) {
    case TextFormat::json: ok = parseJson(content, *table); break;
    case TextFormat::xml: ok = parseXml(content, *table); break;
    case TextFormat::Obsolete: ok = parseTable(content, *table, lang_key); break;
    case TextFormat::none: ok = false; break;
  }
  if (ok) result = std::move(table);
  return ok;
}

}  // namespace Zell::Localization
