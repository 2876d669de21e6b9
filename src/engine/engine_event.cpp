#include "engine/engine_event.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::engine {

namespace {

// What a byte becomes inside a JSON string: 0 stays as it is, 1 takes \u00XX, any other
// value is the letter of a short escape. Bytes from 0x80 up are UTF-8, checked before.
constexpr std::array<char, 256> escape_table = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 1;
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

// A flag in the high bit of each of the eight bytes of `word` that is a control character,
// '"' or '\\'. The lowest flag is exact; flags above it may be false (a borrow carries).
std::uint64_t escape_flags(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto zero_byte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
    return below_space | zero_byte(word ^ (ones * '"')) | zero_byte(word ^ (ones * '\\'));
}

// The index of the first byte from `from` on that needs an escape; text.size() for none.
// Sixteen bytes at a time where the processor has SSE2 (every x86-64), eight otherwise:
// most text needs no escape.
static_assert(std::endian::native == std::endian::little, "the lowest flag must be the first byte");
std::size_t next_escape(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), last_control = _mm_set1_epi8(0x1F);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
        if (int flags = _mm_movemask_epi8(_mm_or_si128(control, special))) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(flags)));
        }
    }
#endif
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (std::uint64_t flags = escape_flags(word)) return i + static_cast<std::size_t>(std::countr_zero(flags) / 8);
    }
    while (i < text.size() && escape_table[static_cast<unsigned char>(text[i])] == 0) ++i;
    return i;
}

// The text's bytes as they stand inside a JSON string, without the quotes.
void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t run = 0;;) {
        std::size_t at = next_escape(text, run);
        out.append(text.data() + run, at - run);
        if (at == text.size()) return;
        const auto c = static_cast<unsigned char>(text[at]);
        const char escape = escape_table[c];
        if (escape == 1) {
            const char unicode[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(unicode, sizeof unicode);
        } else {
            const char short_form[] = {'\\', escape};
            out.append(short_form, sizeof short_form);
        }
        run = at + 1;
    }
}

}  // namespace

// Written by hand rather than through a JSON document: a line is copied once, straight
// into the event's text, which keeps long lines and high line rates cheap.
EngineEventWriter::EngineEventWriter(std::string_view engine_id, std::string_view kind) {
    head_ = R"({"engineId":")";
    append_escaped(head_, engine_id);
    head_ += R"(","kind":")";
    append_escaped(head_, kind);
    head_ += R"(","data":")";
}

std::string EngineEventWriter::json(std::string_view data) const {
    std::string json;
    // Room for a few escapes; a text full of them grows the string as it goes.
    json.reserve(head_.size() + data.size() + 2 + 16);
    json += head_;
    append_escaped(json, data);
    json += "\"}";
    return json;
}

Result<void> EngineEventWriter::send(command::Channel& events, std::string_view data) const {
    return events.send(json(data));
}

std::string engine_event_json(const EngineEvent& event) {
    return EngineEventWriter(event.engine_id, event.kind).json(event.data);
}

Result<void> send_engine_event(command::Channel& events, const EngineEvent& event) {
    return events.send(engine_event_json(event));
}

}  // namespace corvane::engine
