// The records that carry an engine's output to the page that started it.
#pragma once

#include <string>
#include <string_view>

#include "command/command.hpp"
#include "common/result.hpp"

namespace corvane::engine {

inline constexpr std::string_view ENGINE_DISCONNECTED_TEXT = "The engine disconnected. Refresh to reconnect your chat.";

// One event, as views of texts that outlive its sending.
struct EngineEvent {
    std::string_view engine_id;
    std::string_view kind;  // "stdout", "stderr" or "exit"
    std::string_view data;  // UTF-8
};

// Compact JSON with the keys engineId, kind, data in this order.
std::string engine_event_json(const EngineEvent& event);

// The events of one kind from one engine, for a reader that sends one per line: what comes
// before the data is written once, so each line costs one allocation and one pass.
class EngineEventWriter {
public:
    EngineEventWriter(std::string_view engine_id, std::string_view kind);
    // The JSON of the event {engine_id, kind, data}, as engine_event_json writes it.
    std::string json(std::string_view data) const;
    Result<void> send(command::Channel& events, std::string_view data) const;

private:
    std::string head_;  // {"engineId":"…","kind":"…","data":"
};

// Sends the event as one channel message; the channel's failure is the answer. No retry.
Result<void> send_engine_event(command::Channel& events, const EngineEvent& event);

}  // namespace corvane::engine
