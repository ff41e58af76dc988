#pragma once
// The run trace: one JSON object per line, each with "frame", "t" (game seconds) and "ev".

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace eng::trace {

bool open(const std::filesystem::path& file);  // false (and logged) when the file cannot be written
void close();
bool enabled();

// Writes {"frame":…, "t":…, "ev": event, …fields}. Fields must be a JSON object (or null).
void write(std::string_view event, nlohmann::json fields = nlohmann::json::object());

// Tests can watch events without a file.
using Listener = std::function<void(const nlohmann::json& line)>;
int addListener(Listener listener);
void removeListener(int token);

// Hands every line written so far to the system, so that it outlives a process that is killed.
void flush();

}  // namespace eng::trace
