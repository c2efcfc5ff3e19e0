#pragma once

// How much input parley takes into memory; past a bound it refuses, having
// held no more than the bound.

#include <cstddef>
#include <string>

namespace parley {

inline constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;     // a message body, so a queue file too
inline constexpr std::size_t kMaxPayloadBytes = std::size_t{16} << 20;  // the hook payload
inline constexpr std::size_t kMaxInfoBytes = std::size_t{64} << 10;     // an info.json, ours or planted

// A bound as messages name it: "16 MiB".
inline std::string in_mib(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace parley
