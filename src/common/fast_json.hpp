// A validating JSON parser that reads at memory speed (simdjson's DOM parser), for the
// strict reads of the host and the command bridge. It gives a verdict and a value but no
// position: callers that must say where reading stopped ask the strict reader for that.
#pragma once

#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "common/json_nesting.hpp"

namespace corvane::platform {

static_assert(JSON_READ_PADDING == simdjson::SIMDJSON_PADDING);

// Texts up to this size are read by a parser kept per thread. Larger ones by one parser
// per nesting limit kept for the whole process (fresh buffers of megabytes cost more in
// page faults than the parse itself), or by a parser of their own while that one is busy;
// so at most one large text's buffers stay per limit, not one per thread.
inline constexpr std::size_t KEPT_PARSER_BYTES = 1 << 20;

inline simdjson::dom::parser& kept_json_parser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

struct SharedJsonParser {
    std::mutex busy;
    simdjson::dom::parser parser;
};

inline SharedJsonParser& shared_json_parser(std::size_t max_levels) {
    static std::mutex lookup;
    static std::map<std::size_t, SharedJsonParser> parsers;
    std::lock_guard lock(lookup);
    return parsers[max_levels];
}

// Parses `text` (`readable`: the bytes readable from text.data(), 0 when unknown), with
// arrays and objects accepted up to `max_levels` deep (DEPTH_ERROR beyond), and calls
// `use(simdjson::simdjson_result<simdjson::dom::element>)`; the element lives only during
// that call. Iterative: any depth is safe.
template <class Use>
decltype(auto) with_fast_json(std::string_view text, std::size_t readable, std::size_t max_levels, Use&& use) {
    using Parsed = simdjson::simdjson_result<simdjson::dom::element>;
    std::optional<simdjson::dom::parser> own;
    std::unique_lock<std::mutex> shared_lock;
    simdjson::dom::parser* parser = &kept_json_parser();
    if (text.size() > KEPT_PARSER_BYTES) {
        auto& shared = shared_json_parser(max_levels);
        shared_lock = std::unique_lock(shared.busy, std::try_to_lock);
        parser = shared_lock.owns_lock() ? &shared.parser : &own.emplace();
    }
    if (parser->max_depth() != max_levels) {
        if (auto error = parser->allocate(std::max<std::size_t>(text.size(), 4096), max_levels)) {
            return use(Parsed(error));
        }
    }
    const bool padded = readable >= text.size() + JSON_READ_PADDING;
    return use(parser->parse(text.data(), text.size(), !padded));
}

}  // namespace corvane::platform
