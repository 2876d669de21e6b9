/*
 * Turns a finished DiscoveryReport into the ordered JSON object that the command answers with,
 * leaving the report unchanged.
 */
#include "discovery/discovery_report.hpp"

namespace corvane::discovery {

nlohmann::ordered_json discovery_report_json(const DiscoveryReport& report) {
    // Made as an array from the start, so a report without engines gives [] and not null.
    auto engines = nlohmann::ordered_json::array();
    for (const auto& engine : report.engines) {
        nlohmann::ordered_json entry;
        entry["executable"] = engine.executable;
        entry["version"] = engine.version;
        entry["source"] = engine.source;
        engines.push_back(std::move(entry));
    }
    nlohmann::ordered_json json;
    json["engines"] = std::move(engines);
    json["suggestedWorkspace"] = report.suggested_workspace;
    json["warnings"] = report.warnings;
    return json;
}

}  // namespace corvane::discovery
