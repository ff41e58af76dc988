#pragma once
// Numbers read from outside JSON (scene files, stored preferences) land in C++ types only when
// they fit: no silent narrowing of integers and no out-of-range float conversions.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace eng {

// Reads a JSON number into `out` only when it fits the type (no silent narrowing of integers,
// no out-of-range float conversions); a fractional value read into an integer is truncated.
template <class F>
bool readNumber(const nlohmann::json& j, F& out) {
  static_assert(std::is_arithmetic_v<F> && !std::is_same_v<F, bool>);
  using Lim = std::numeric_limits<F>;
  if (j.is_number_unsigned()) {
    auto v = j.get<std::uint64_t>();
    if constexpr (std::is_integral_v<F>) {
      if (v > static_cast<std::uint64_t>(Lim::max())) return false;
    }
    out = static_cast<F>(v);
    return true;
  }
  if (j.is_number_integer()) {
    auto v = j.get<std::int64_t>();
    if constexpr (std::is_integral_v<F>) {
      if constexpr (std::is_signed_v<F>) {
        if (v < static_cast<std::int64_t>(Lim::min()) || v > static_cast<std::int64_t>(Lim::max())) return false;
      } else {
        if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(Lim::max())) return false;
      }
    }
    out = static_cast<F>(v);
    return true;
  }
  if (!j.is_number_float()) return false;
  double d = j.get<double>();
  if (!std::isfinite(d)) return false;
  if constexpr (std::is_integral_v<F>) {
    // Bounds as doubles: min() is a power of two (exact); max() + 1 is one too.
    if (d < static_cast<double>(Lim::min()) || d >= static_cast<double>(Lim::max()) + 1.0) return false;
  } else {
    if (std::fabs(d) > static_cast<double>(Lim::max())) return false;
  }
  out = static_cast<F>(d);
  return true;
}

// The value under `key` of a JSON object when it is there and of T's kind (numbers only when they
// fit, see readNumber), else `fallback`. `wrong` (when given) is set when the key holds a value of
// another kind, so that the caller can report it.
template <class T>
T valueOr(const nlohmann::json& object, const char* key, T fallback, bool* wrong = nullptr) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if constexpr (std::is_same_v<T, std::string>) {
    if (it->is_string()) return it->template get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) return it->template get<bool>();
  } else {
    T out{};
    if (readNumber(*it, out)) return out;
  }
  if (wrong) *wrong = true;
  return fallback;
}

}  // namespace eng
