#include "engine/engine_event.hpp"

namespace corvane::engine {

std::string engine_event_json(EngineEvent event) {
    nlohmann::ordered_json json;
    json["engineId"] = std::move(event.engine_id);
    json["kind"] = event.kind;
    json["data"] = std::move(event.data);
    // Lines are checked UTF-8 before they get here; replacing keeps a broken invariant from throwing.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<void> send_engine_event(shell::Channel& events, EngineEvent event) {
    return events.send(engine_event_json(std::move(event)));
}

}  // namespace corvane::engine
