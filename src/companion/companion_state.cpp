/*
 * Converts companion views and info to and from JSON. Reading accepts a view as a plain string or
 * as an object with one key, and both forms go through the same name lookup.
 */
#include "companion/companion_state.hpp"

#include "command/command_args.hpp"

namespace corvane::companion {

namespace {

constexpr std::string_view expected_variants = "`dashboard` or `quick`";

// The text for CompanionView::full is "dashboard". view_name is the reverse mapping, so the two
// must change together.
std::optional<CompanionView> view_named(std::string_view name) {
    if (name == "dashboard") return CompanionView::full;
    if (name == "quick") return CompanionView::quick;
    return std::nullopt;
}

Failure unknown_variant(std::string_view name) {
    std::string text = "unknown variant `";
    text.append(name).append("`, expected ").append(expected_variants);
    return fail(std::move(text));
}

}  // namespace

std::string_view view_name(CompanionView view) { return view == CompanionView::quick ? "quick" : "dashboard"; }

Result<CompanionView> read_companion_view(const nlohmann::json& value) {
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        if (auto view = view_named(name)) return *view;
        return unknown_variant(name);
    }
    if (value.is_object()) {
        // An empty object is refused here too, so begin() below points at a real member.
        if (value.size() != 1) return fail("invalid value: map, expected map with a single key");
        const auto member = value.begin();
        auto view = view_named(member.key());
        if (!view) return unknown_variant(member.key());
        // {"quick": null} is accepted and {"quick": 1} is a type mismatch. An unknown key is
        // reported before its value is looked at.
        if (!member->is_null()) return fail(command::type_mismatch(*member, "unit variant"));
        return *view;
    }
    return fail(command::type_mismatch(value, "string or map"));
}

nlohmann::ordered_json companion_info_json(const CompanionInfo& info) {
    // ordered_json keeps insertion order, so "view" is written before "trayAvailable".
    nlohmann::ordered_json json;
    json["view"] = view_name(info.view);
    json["trayAvailable"] = info.tray_available;
    return json;
}

std::string write_companion_info(const CompanionInfo& info) { return companion_info_json(info).dump(); }

}  // namespace corvane::companion
