#include "platform/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

struct Step {
  std::size_t length;  // bytes taken from the input
  bool well_formed;    // false: those bytes are one maximal subpart
};

// Reads one sequence at the start of `bytes` by the table of well-formed
// UTF-8 byte sequences. An ill-formed one yields its maximal subpart: the lead
// byte and the continuation bytes that still fit, at least one byte.
Step next_sequence(std::string_view bytes) noexcept {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {1, true};

  std::size_t trailing = 0;
  unsigned char low = 0x80;  // allowed range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, false};  // 80..C1, F5..FF start no sequence
  }

  std::size_t taken = 1;
  for (; taken <= trailing; ++taken) {
    if (taken >= bytes.size()) return {taken, false};
    const auto byte = static_cast<unsigned char>(bytes[taken]);
    if (byte < low || byte > high) return {taken, false};
    low = 0x80;
    high = 0xBF;
  }
  return {taken, true};
}

// Length of the run of ASCII bytes at the start, eight at a time: most text
// is ASCII, and this keeps validation far cheaper than reading the pipe.
std::size_t ascii_prefix_length(std::string_view bytes) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t length = 0;
  while (bytes.size() - length >= sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + length, sizeof word);
    if ((word & kHighBits) != 0) break;
    length += sizeof word;
  }
  while (length < bytes.size() && static_cast<unsigned char>(bytes[length]) < 0x80) ++length;
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    bytes.remove_prefix(ascii_prefix_length(bytes));
    if (bytes.empty()) break;
    const Step step = next_sequence(bytes);
    if (!step.well_formed) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

Error invalid_utf8_error() { return Error::custom(ErrorKind::InvalidData, "stream did not contain valid UTF-8"); }

Utf8Char decode_utf8(std::string_view bytes) noexcept {
  const Step step = next_sequence(bytes);
  if (!step.well_formed) return {U'\uFFFD', step.length, false};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (step.length == 1) return {byte(0), 1, true};
  // The lead byte keeps 7 - length payload bits, each continuation byte six.
  char32_t code_point = byte(0) & (0x7Fu >> step.length);
  for (std::size_t i = 1; i < step.length; ++i) code_point = (code_point << 6) | (byte(i) & 0x3Fu);
  return {code_point, step.length, true};
}

std::string replace_invalid_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t ascii = ascii_prefix_length(bytes);
    text.append(bytes.substr(0, ascii));
    bytes.remove_prefix(ascii);
    if (bytes.empty()) break;
    const Step step = next_sequence(bytes);
    if (step.well_formed) {
      text.append(bytes.substr(0, step.length));
    } else {
      text.append(kReplacement);
    }
    bytes.remove_prefix(step.length);
  }
  return text;
}

}  // namespace platform
