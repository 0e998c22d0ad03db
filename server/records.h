#pragma once
// What the server checks before it stores a day's values or echoes text back.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv::server {

// Largest magnitude a stored value may have: far beyond any measurement, and
// 253 of them still sum to a finite value checksum that every client can test.
inline constexpr double kMaxValueMagnitude = 1e15;

inline constexpr const char* kValueOutOfRange = "Wert außerhalb des zulässigen Bereichs !";
inline constexpr const char* kValueInvalid = "Ungültiger Wert im Datensatz !";

// The refusal text for the 253 values of a day record, nullopt when they may be stored.
std::optional<std::string> dayValueFault(std::span<const double> values);

// True when the value checksum of the record is finite (a stored day a client can read).
bool readableDay(std::span<const double> values);

// Text from the wire reduced to printable characters before it is echoed.
std::string printable(std::string_view text);

}  // namespace orv::server
