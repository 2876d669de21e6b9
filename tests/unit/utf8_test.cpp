// Well-formed UTF-8 checks and the lossy text form of byte strings.
#include <gtest/gtest.h>

#include "common/utf8.hpp"
#include "common/white_space.hpp"

using namespace corvane::platform;

namespace {

const std::string FFFD = "\xEF\xBF\xBD";

TEST(Utf8, SequenceLength) {
    EXPECT_EQ(utf8_sequence_length("a", 0), 1u);
    EXPECT_EQ(utf8_sequence_length("\xC3\xA9", 0), 2u);
    EXPECT_EQ(utf8_sequence_length("\xE3\x80\x80", 0), 3u);
    EXPECT_EQ(utf8_sequence_length("\xF0\x9F\x98\x80", 0), 4u);
    EXPECT_EQ(utf8_sequence_length("\xF4\x8F\xBF\xBF", 0), 4u);  // U+10FFFF
    // After F4 the second byte may go no higher than 8F.
    EXPECT_EQ(utf8_sequence_length("\xF4\x90\x80\x80", 0), 0u);  // above U+10FFFF
    // Both overlong forms would decode to "/" (0x2F), which has to be a single byte.
    EXPECT_EQ(utf8_sequence_length("\xC0\xAF", 0), 0u);          // overlong
    EXPECT_EQ(utf8_sequence_length("\xE0\x80\xAF", 0), 0u);      // overlong
    // These bytes would decode to U+D800.
    EXPECT_EQ(utf8_sequence_length("\xED\xA0\x80", 0), 0u);      // encoded surrogate
    EXPECT_EQ(utf8_sequence_length("\x80", 0), 0u);
    EXPECT_EQ(utf8_sequence_length("\xE3\x80", 0), 0u);  // cut short
    // 0x1F << 12 plus 0x18 << 6 gives 0x1F600.
    EXPECT_EQ(utf8_decode("\xF0\x9F\x98\x80", 0, 4), U'\U0001F600');
}

TEST(Utf8, Lossy) {
    EXPECT_EQ(utf8_lossy("/home/zo\xC3\xAB"), "/home/zo\xC3\xAB");
    // The literal is split so that the b is not read as part of the hex escape.
    EXPECT_EQ(utf8_lossy("a\xFF"
                         "b"),
              "a" + FFFD + "b");
    // E2 82 is the valid start of a three-byte sequence, so the cut-off pair gives one
    // replacement, and an x after it survives.
    EXPECT_EQ(utf8_lossy("\xE2\x82"), FFFD);
    EXPECT_EQ(utf8_lossy("\xE2\x82x"), FFFD + "x");
    // A0 may not follow ED, so no two bytes belong together and each gets its own replacement.
    EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), FFFD + FFFD + FFFD);
    EXPECT_EQ(utf8_lossy("\xF0\x9F\x98"), FFFD);
    EXPECT_EQ(utf8_lossy("\xC0\xAF"), FFFD + FFFD);
    EXPECT_EQ(utf8_lossy(""), "");
}

TEST(WhiteSpace, UnicodeSet) {
    for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029,
                       0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    // Code points just outside the ranges above, plus zero-width characters, which are not
    // White_Space.
    for (char32_t c : {0x08, 0x0E, 0x1F, 0x21, 0x180E, 0x200B, 0x2060, 0xFEFF}) {
        EXPECT_FALSE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_TRUE(is_blank_text(""));
    EXPECT_TRUE(is_blank_text(" \t\xE3\x80\x80\xC2\xA0"));
    EXPECT_FALSE(is_blank_text(" x "));
    // An invalid byte counts as content, not as blank.
    EXPECT_FALSE(is_blank_text(" \xFF "));
}

}  // namespace
