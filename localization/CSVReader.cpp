/*
 * Turns comma-separated text into rows of typed values. Read cuts the text into lines, takes the
 * first as column names and passes the fields of later lines to ParseValue, which tries an
 * integer, then a float, and otherwise keeps the text. Lines are cut before quotes are considered,
 * so a quoted field cannot span two lines. The two split functions return views into the caller's
 * buffer, which must outlive them; the rows from Read own copies.
 */
#include "localization/CSVReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Zell::Localization {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [sign]digits, surrounding white space allowed; false on overflow.
bool readInt32(std::string_view s, std::int32_t& out) {
  s = trimSpaces(s);
  // from_chars accepts a leading minus but no plus, so the plus is dropped first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  std::size_t start = s.front() == '-' ? 1 : 0;
  if (start == s.size()) return false;
  for (std::size_t i = start; i < s.size(); ++i)
    if (!isDigit(s[i])) return false;
  // Past the 32-bit range, as with 2147483648, from_chars reports an error and ParseValue goes on
  // to readFloat.
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// [sign][digits][.digits][(e|E)[sign]digits] with at least one mantissa digit, white space around.
bool readFloat(std::string_view s, float& out) {
  s = trimSpaces(s);
  // The number is rebuilt here without white space or a leading plus, neither of which from_chars
  // accepts.
  std::string text;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') text += '-';
    ++i;
  }
  std::size_t mantissa_digits = 0;
  while (i < s.size() && isDigit(s[i])) text += s[i++], ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    text += s[i++];
    while (i < s.size() && isDigit(s[i])) text += s[i++], ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    text += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
    std::size_t exp_digits = 0;
    while (i < s.size() && isDigit(s[i])) text += s[i++], ++exp_digits;
    if (exp_digits == 0) return false;
  }
  // Leftover characters, as in 12abc or 0x10, make the field text.
  if (i != s.size()) return false;
  // "5." is a number; the converter wants a digit after the point.
  if (text.back() == '.') text.pop_back();
  // The zero goes before a bare point but after the sign: .25 becomes 0.25 and -.25 becomes -0.25.
  if (text.front() == '.' || (text.size() > 1 && text[0] == '-' && text[1] == '.')) text.insert(text.front() == '-' ? 1 : 0, "0");
  float value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

}  // namespace

std::vector<std::string_view> CSVReader::SplitLines(std::string_view data) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(data.substr(start, i - start));
      // "\r\n" and "\n\r" are one break each; a lone "\r" or "\n" is one too.
      char pair = c == '\r' ? '\n' : '\r';
      i += (i + 1 < data.size() && data[i + 1] == pair) ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Whatever follows the last break is a line too, even when empty, so Read can count on at least
  // one line.
  lines.push_back(data.substr(start));
  return lines;
}

std::vector<std::string_view> CSVReader::SplitFields(std::string_view line) {
  // A comma splits when the number of quotes after it is even.
  std::size_t quotes_after = static_cast<std::size_t>(std::count(line.begin(), line.end(), '"'));
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      // The count now covers the quotes to the right of i. In k,"x,y" the first comma sees two and
      // splits, the second sees one and stays.
      --quotes_after;
    } else if (line[i] == ',' && quotes_after % 2 == 0) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
  return fields;
}

CSVReader::Value CSVReader::ParseValue(std::string_view field) {
  while (!field.empty() && field.front() == '"') field.remove_prefix(1);
  while (!field.empty() && field.back() == '"') field.remove_suffix(1);
  std::string value;
  value.reserve(field.size());
  for (char c : field)
    if (c != '\\') value += c;
  std::int32_t n = 0;
  // The integer test comes first because readFloat would accept the same digits, and a float
  // cannot hold every 32-bit integer exactly.
  if (readInt32(value, n)) return n;
  float f = 0;
  if (readFloat(value, f)) return f;
  return value;
}

std::string CSVReader::ToText(const Value& value) {
  if (auto* n = std::get_if<std::int32_t>(&value)) return std::to_string(*n);
  if (auto* f = std::get_if<float>(&value)) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *f);
    if (ec != std::errc()) return "0";
    std::string s(buf, ptr);
    for (char& c : s)
      if (c == 'e') c = 'E';
    return s;
  }
  return std::get<std::string>(value);
}

std::vector<CSVReader::Row> CSVReader::Read(std::string_view data) {
  std::vector<Row> rows;
  auto lines = SplitLines(data);
  if (lines.size() <= 1) return rows;
  std::vector<std::string> header;
  for (auto name : SplitFields(lines[0])) header.emplace_back(name);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto fields = SplitFields(lines[i]);
    // The raw field is tested, so a first field of two quotes keeps its row though its value ends
    // up empty.
    if (fields.empty() || fields[0].empty()) continue;
    Row row;
    // Stops at the shorter of the two; where a column name repeats, the later field replaces the
    // earlier one.
    for (std::size_t j = 0; j < header.size() && j < fields.size(); ++j) row[header[j]] = ParseValue(fields[j]);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace Zell::Localization
