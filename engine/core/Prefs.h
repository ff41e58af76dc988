#pragma once
// Persistent key-value preferences (integers, floats, texts), kept in a JSON file in the data folder.
// Saving writes a temporary file, syncs it and renames it over the old one, so a crash never leaves
// a half-written file. A damaged file is logged and set aside under a new name, never silently lost.

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

class Prefs {
 public:
  // Reads the file (a missing file is an empty store). Unsaved changes of a previous file are dropped.
  static void open(const std::filesystem::path& file);
  static const std::filesystem::path& file();

  static int getInt(std::string_view key, int fallback = 0);
  static float getFloat(std::string_view key, float fallback = 0);
  static std::string getString(std::string_view key, std::string_view fallback = {});
  static void setInt(std::string_view key, int value);
  static void setFloat(std::string_view key, float value);
  static void setString(std::string_view key, std::string_view value);
  static bool hasKey(std::string_view key);
  static void deleteKey(std::string_view key);
  static void deleteAll();

  // Writes the store if it changed since the last save. False (and logged) when the write failed.
  // With write-behind on, the write is only queued (true): a failure is logged when it is collected.
  static bool save();
  // Where frames follow the real clock, saves are written behind the frame by a thread of their
  // own, in the order they were asked for; "prefs_saved" is traced (and saveCount() grows) only
  // when the frame's thread collects a write that is on disk (collectWrites, once a frame), and only
  // if no key changed since it was asked for. Turning it off, open() and finishWrites() wait for
  // every queued write.
  static void setWriteBehind(bool on);
  static bool writeBehind();
  static void collectWrites();
  static void finishWrites();
  static bool dirty();
  static int saveCount();  // completed writes since open(), for tests and the trace
};

}  // namespace eng
