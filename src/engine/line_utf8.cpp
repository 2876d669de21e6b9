#include "engine/line_utf8.hpp"

#include <cstdint>
#include <cstring>

namespace corvane::engine {

namespace {

// The length of a sequence by its first byte; 0 for a byte that cannot start one.
std::size_t sequence_length(std::uint8_t first) {
    if (first < 0x80) return 1;
    if (first >= 0xC2 && first <= 0xDF) return 2;
    if (first >= 0xE0 && first <= 0xEF) return 3;
    if (first >= 0xF0 && first <= 0xF4) return 4;
    return 0;
}

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
bool second_byte_fits(std::uint8_t first, std::uint8_t second) {
    switch (first) {
        case 0xE0: return second >= 0xA0 && second <= 0xBF;
        case 0xED: return second >= 0x80 && second <= 0x9F;
        case 0xF0: return second >= 0x90 && second <= 0xBF;
        case 0xF4: return second >= 0x80 && second <= 0x8F;
        default: return is_continuation(second);
    }
}

std::string invalid(std::size_t length, std::size_t index) {
    return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(index);
}

}  // namespace

std::optional<std::string> utf8_failure(std::string_view line) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t size = line.size();
    std::size_t index = 0;
    while (index < size) {
        // Eight ASCII bytes at a time: most protocol text is ASCII.
        if (index + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + index, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                index += 8;
                continue;
            }
        }
        std::uint8_t first = data[index];
        std::size_t length = sequence_length(first);
        if (length == 0) return invalid(1, index);
        for (std::size_t k = 1; k < length; ++k) {
            if (index + k >= size) return "incomplete utf-8 byte sequence from index " + std::to_string(index);
            bool fits = k == 1 ? second_byte_fits(first, data[index + k]) : is_continuation(data[index + k]);
            if (!fits) return invalid(k, index);
        }
        index += length;
    }
    return std::nullopt;
}

}  // namespace corvane::engine
