#include "engine/engine_event.hpp"

#include <array>
#include <cstdint>
#include <cstring>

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

// Whether any of the eight bytes of `word` is a control character, '"' or '\\'.
bool needs_escape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto zero_byte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
    return (below_space | zero_byte(word ^ (ones * '"')) | zero_byte(word ^ (ones * '\\'))) != 0;
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Eight plain bytes at a time: most text needs no escape.
        while (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            if (needs_escape(word)) break;
            i += 8;
        }
        if (i >= text.size()) break;
        char escape = escape_table[static_cast<unsigned char>(text[i])];
        if (escape == 0) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (escape == 1) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            out.append("\\u00");
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += '\\';
            out += escape;
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

}  // namespace

std::string engine_event_json(const EngineEvent& event) {
    // Written by hand rather than through a JSON document: a line is copied once, straight
    // into the event's text, which keeps long lines and high line rates cheap.
    std::string json;
    json.reserve(event.engine_id.size() + event.kind.size() + event.data.size() + 40);
    json += "{\"engineId\":";
    append_json_string(json, event.engine_id);
    json += ",\"kind\":";
    append_json_string(json, event.kind);
    json += ",\"data\":";
    append_json_string(json, event.data);
    json += '}';
    return json;
}

Result<void> send_engine_event(command::Channel& events, const EngineEvent& event) {
    return events.send(engine_event_json(event));
}

}  // namespace corvane::engine
