/*
 * Checks UTF-8 validation, replacement of ill-formed bytes by U+FFFD, and decoding of one
 * character at a time. Known vectors and a table of single decodings pin down chosen cases. A
 * reference decoder, built by encoding every scalar value, then judges random input, and the three
 * functions under test must agree with it and with each other. Comparisons go through hex() so
 * that a mismatch in unprintable bytes can be read in the output.
 */
#include "platform/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// U+FFFD in UTF-8, three bytes long; a replaced subpart of one byte therefore makes the text grow.
const std::string kFffd = "\xEF\xBF\xBD";

// Turns bytes into spaced pairs of digits: "\xC3(" gives "C3 28", and empty input gives an empty
// string.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned so that a byte such as 0xC3 shifts to 12; as a negative char it would index
  // outside the digits.
  for (unsigned char byte : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// One known case. An input that is already well formed has an equal expected text, and the test
// relies on this to derive the expected validity.
struct Vector {
  const char* name;
  std::string input;
  std::string expected;
};

// Replacement by maximal subparts, as the Unicode Standard's section 3.9 and
// its examples show it, with the boundaries of Table 3-7.
const std::vector<Vector> kVectors = {
    {"empty", "", ""},
    {"ascii with NUL and controls", std::string("a\0b\r\n\x7F", 6), std::string("a\0b\r\n\x7F", 6)},
    {"byte-order mark stays", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
    {"FF between letters",
     "a\xFF"
     "b",
     "a" + kFffd + "b"},
    {"C3 before an ascii byte", "\xC3(", kFffd + "("},
    {"F0 80 is two subparts", "\xF0\x80", kFffd + kFffd},
    {"surrogate ED A0 80", "\xED\xA0\x80", repeat(kFffd, 3)},
    {"E2 82 cut by the end", "ab\xE2\x82", "ab" + kFffd},
    {"euro sign", "\xE2\x82\xAC", "\xE2\x82\xAC"},
    {"Unicode 3.9 example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" + repeat(kFffd, 3) + "b" + kFffd + "c" + repeat(kFffd, 2) + "d"},
    {"non-shortest forms", "\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", repeat(kFffd, 8) + "A"},
    {"surrogates", "\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", repeat(kFffd, 8) + "A"},
    {"beyond U+10FFFF", "\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", repeat(kFffd, 5) + "A" + repeat(kFffd, 2) + "B"},
    {"truncated sequences", "\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", repeat(kFffd, 4) + "A"},
    {"lone continuation bytes", "\x80\xBF", repeat(kFffd, 2)},
    {"C0 C1 never lead", "\xC0\x80\xC1\xBF", repeat(kFffd, 4)},
    {"F5 and above never lead", "\xF5\x80\x80\x80\xF8\xFE", repeat(kFffd, 6)},
    {"four bytes cut by the end", "\xF0\x9F\x98", kFffd},
    {"boundaries of Table 3-7",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
     "\xF0\x90\x80\x80\xF3\xBF\xBF\xBF\xF4\x8F\xBF\xBF",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
     "\xF0\x90\x80\x80\xF3\xBF\xBF\xBF\xF4\x8F\xBF\xBF"},
    {"E0 below A0 and F4 above 8F", "\xE0\x9F\xBF\xF4\x90\x80\x80", repeat(kFffd, 7)},
    {"replacement character itself stays", kFffd, kFffd},
};

TEST(Utf8Replacement, KnownVectors) {
  for (const auto& vector : kVectors) {
    SCOPED_TRACE(vector.name);
    EXPECT_EQ(hex(platform::replace_invalid_utf8(vector.input)), hex(vector.expected));
    // Valid means unchanged by replacement. This holds for U+FFFD in the input too, because its
    // own encoding is well formed and maps to itself.
    EXPECT_EQ(platform::is_valid_utf8(vector.input), vector.input == vector.expected);
  }
}

TEST(DecodeUtf8, GivesTheFirstCharacterOrItsMaximalSubpart) {
  // For ill-formed bytes, length is the size of the maximal subpart to step over, not the length
  // that the lead byte announces.
  struct Case {
    std::string bytes;
    char32_t code_point;
    std::size_t length;
    bool well_formed;
  };
  // E2 82 could still have become a character, so both bytes form one subpart. ED A0 could not,
  // since A0 would lead into the surrogates, so the subpart is ED alone with length 1.
  const Case cases[] = {
      {"Ab", U'A', 1, true},
      {"\xC3\xA9!", 0xE9, 2, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\xE2\x82", 0xFFFD, 2, false},      // cut by the end
      {"\xED\xA0\x80", 0xFFFD, 1, false},  // a surrogate
      {"\xC0\xAF", 0xFFFD, 1, false},      // overlong
  };
  for (const auto& c : cases) {
    const platform::Utf8Char decoded = platform::decode_utf8(c.bytes);
    EXPECT_EQ(decoded.code_point, c.code_point) << hex(c.bytes);
    EXPECT_EQ(decoded.length, c.length) << hex(c.bytes);
    EXPECT_EQ(decoded.well_formed, c.well_formed) << hex(c.bytes);
  }
}

// An independent reference, built from code points rather than byte ranges:
// a well-formed sequence is the encoding of a scalar value, and a maximal
// subpart is the longest proper prefix of such an encoding.
class ReferenceDecoder {
 public:
  // Fills both sets from all 1,112,064 scalar values, which makes construction costly; the random
  // test builds one decoder and keeps it for all rounds.
  ReferenceDecoder() {
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
      // Surrogates are not scalar values. Leaving them out also keeps ED A0 out of the prefixes,
      // so ED A0 80 yields three replacements.
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const std::string bytes = encode(cp);
      encodings_.insert(bytes);
      // The full length is excluded, so prefixes are proper: E2 82 AC adds E2 and E2 82. Many
      // characters share prefixes, and the set absorbs the repeats.
      for (std::size_t length = 1; length < bytes.size(); ++length) {
        proper_prefixes_.insert(bytes.substr(0, length));
      }
    }
  }

  // At each position, takes a whole encoding if one starts there, else replaces the longest proper
  // prefix of one, else a single byte. For E2 82 41 no encoding matches at first, the prefix E2 82
  // becomes one U+FFFD, and 41 is then copied as it is.
  std::string replace(std::string_view input) const {
    std::string out;
    std::size_t at = 0;
    while (at < input.size()) {
      std::size_t taken = 0;
      for (std::size_t length = 4; length >= 1 && taken == 0; --length) {
        // The bounds check comes first because substr would silently shorten a piece at the end,
        // and the same short piece would then be looked up under a wrong length.
        if (at + length <= input.size() && encodings_.count(std::string(input.substr(at, length)))) {
          out.append(input.substr(at, length));
          taken = length;
        }
      }
      if (taken == 0) {
        // The fallback for a byte that starts no encoding, such as 80 or FF. It also guarantees
        // that the loop advances.
        taken = 1;
        // Encodings have at most four bytes, so a proper prefix has at most three. Going downwards
        // finds the longest first.
        for (std::size_t length = 3; length >= 1; --length) {
          if (at + length <= input.size() && proper_prefixes_.count(std::string(input.substr(at, length)))) {
            taken = length;
            break;
          }
        }
        out.append(kFffd);
      }
      at += taken;
    }
    return out;
  }

  // Encodes by the size of the code point, six bits per continuation byte. For 0x20AC: 0xE0 | 2 is
  // E2, 0x80 | 0x02 is 82 and 0x80 | 0x2C is AC. It does not reject surrogates or values above
  // 0x10FFFF; the constructor avoids passing them.
  static std::string encode(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
  }

 private:
  std::unordered_set<std::string> encodings_;
  std::unordered_set<std::string> proper_prefixes_;
};

TEST(Utf8Replacement, AgreesWithReferenceOnRandomInput) {
  const ReferenceDecoder reference;
  // Bytes near every boundary of Table 3-7, so that ill-formed and
  // well-formed sequences both come up often.
  const std::vector<unsigned char> interesting = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                                  0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                                  0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xFE, 0xFF};
  // The fixed seed makes a failure repeatable with the same standard library; the distributions
  // may turn the same numbers into other inputs elsewhere.
  std::mt19937 random(20240611);
  // Zero pieces is possible, so empty input is covered too.
  std::uniform_int_distribution<int> pieces_of(0, 6);
  std::uniform_int_distribution<int> run_length(0, 19);
  std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> kind_of(0, 9);
  int ill_formed = 0;
  for (int round = 0; round < 20000; ++round) {
    // Pieces: mostly single bytes from the mix, sometimes a run of ASCII long
    // enough for word-at-a-time scanning, sometimes any byte at all.
    std::string input;
    const int pieces = pieces_of(random);
    for (int piece = 0; piece < pieces; ++piece) {
      // Of ten equally likely kinds, one gives an ASCII run of 0 to 19 letters, one gives an
      // arbitrary byte, and the other eight pick from the boundary bytes.
      const int kind = kind_of(random);
      if (kind == 0) {
        input.append(static_cast<std::size_t>(run_length(random)), static_cast<char>('a' + piece));
      } else if (kind == 1) {
        input.push_back(static_cast<char>(any_byte(random)));
      } else {
        input.push_back(static_cast<char>(interesting[pick(random)]));
      }
    }
    const std::string expected = reference.replace(input);
    ASSERT_EQ(hex(platform::replace_invalid_utf8(input)), hex(expected)) << "input: " << hex(input);
    ASSERT_EQ(platform::is_valid_utf8(input), expected == input) << "input: " << hex(input);
    // Decoding step by step reads the same characters and the same subparts.
    std::string decoded;
    for (std::string_view rest = input; !rest.empty();) {
      const platform::Utf8Char c = platform::decode_utf8(rest);
      // A length of zero would leave rest as it is and the loop would not end, so this has to stop
      // the test.
      ASSERT_GE(c.length, 1u);
      const std::string bytes(rest.substr(0, c.length));
      if (c.well_formed) {
        // Encoding the code point again must give exactly the bytes consumed, which catches a
        // wrong value as well as a wrong length.
        ASSERT_EQ(hex(ReferenceDecoder::encode(c.code_point)), hex(bytes));
        decoded.append(bytes);
      } else {
        ASSERT_EQ(c.code_point, U'\uFFFD');
        decoded.append(kFffd);
      }
      rest.remove_prefix(c.length);
    }
    ASSERT_EQ(hex(decoded), hex(expected)) << "input: " << hex(input);
    if (expected != input) ++ill_formed;
  }
  // The mix must exercise both sides, or the comparison proves little.
  EXPECT_GT(ill_formed, 1000);
  // Of 20000 rounds, more than 1000 must be ill-formed and more than 1000 well-formed.
  EXPECT_LT(ill_formed, 19000);
}

}  // namespace
