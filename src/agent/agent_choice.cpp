/*
 * Converts the agent record between JSON, memory and the file `agent.json`, and refuses one that
 * breaks its limits. The record a page sends and the one in the file both go through
 * read_agent_choice, so the same rules hold for both; it passes each `env` entry to read_variable,
 * which adds to the one ReadChoice being built. A failure on the way drops the whole partial
 * result. Secret values are split off during that read and travel beside the record;
 * load_agent_choice lets go of them and agent_choice_json writes none.
 */
#include "agent/agent_choice.hpp"

#include <algorithm>
#include <cctype>

#include "platform/file_io.hpp"

namespace corvane::agent {

using command::Json;

namespace {

// `word` must be given in capitals, since just the characters of `name` are raised before
// comparing: “api_key” matches KEY, while a word given as “key” would match nothing.
bool ends_with_word(std::string_view name, std::string_view word) {
    // Without this the subtraction below would wrap for a short name: 2 - 3 for “ID” against KEY
    // is a huge offset, and substr would throw.
    if (name.size() < word.size()) return false;
    auto tail = name.substr(name.size() - word.size());
    return std::equal(tail.begin(), tail.end(), word.begin(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

Result<std::string> read_text(const Json& value, std::string_view what) {
    if (!value.is_string()) return fail(std::string(what) + " must be a text");
    auto text = value.get<std::string>();
    // Counts bytes, not characters; exactly 8192 still passes.
    if (text.size() > MAX_AGENT_TEXT_BYTES) return fail(std::string(what) + " is longer than 8192 bytes");
    // Arguments and environment entries reach a process as NUL-terminated strings, so such a text
    // would be cut short there.
    if (text.find('\0') != std::string::npos) return fail(std::string(what) + " holds a NUL character");
    return text;
}

Failure unknown_key(std::string_view where, const std::string& key) {
    return fail("unknown field `" + key + "` in " + std::string(where));
}

// Collects the fields first and judges them after the loop, because the keys may come in any order
// and what becomes of `value` depends on both `name` and `secret`. `read` is changed once the
// entry has passed its checks.
Result<void> read_variable(const Json& item, ReadChoice& read) {
    if (!item.is_object()) return fail("each environment variable must be an object");
    AgentVariable variable;
    std::optional<std::string> value;
    for (const auto& [key, member] : item.items()) {
        if (key == "name") {
            auto text = read_text(member, "a variable name");
            if (!text) return text.failure();
            variable.name = std::move(*text);
        } else if (key == "value") {
            // A null value counts as not given, the same as a missing key.
            if (member.is_null()) continue;
            auto text = read_text(member, "a variable value");
            if (!text) return text.failure();
            value = std::move(*text);
        } else if (key == "secret") {
            if (!member.is_boolean()) return fail("`secret` must be true or false");
            variable.secret = member.get<bool>();
        } else {
            return unknown_key("an environment variable", key);
        }
    }
    // Also catches an entry without `name`, whose name is still empty here.
    if (!is_variable_name(variable.name)) return fail("“" + variable.name + "” is not an environment variable name");
    // The comparison minds letter case, so Path and PATH are two variables.
    for (const auto& other : read.choice.env) {
        if (other.name == variable.name) return fail("the variable " + variable.name + " is given twice");
    }
    // The name can make a variable secret but not plain: `api_key` with `secret` false and the
    // value “x” ends as a secret entry with an empty value, and “x” goes to secret_values.
    variable.secret = variable.secret || is_secret_name(variable.name);
    if (variable.secret) {
        // An empty value is treated as no new value, so saving leaves one that was kept earlier in
        // place.
        if (value && !value->empty()) read.secret_values.push_back({variable.name, *value, true});
    } else {
        variable.value = value.value_or("");
    }
    read.choice.env.push_back(std::move(variable));
    return {};
}

}  // namespace

bool is_secret_name(std::string_view name) {
    return ends_with_word(name, "KEY") || ends_with_word(name, "TOKEN") || ends_with_word(name, "SECRET");
}

bool is_variable_name(std::string_view name) {
    if (name.empty() || name.size() > 256) return false;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    // isalnum depends on the C locale in force, so bytes from 0x80 up are ruled out first; a UTF-8
    // “é” is refused whatever the locale.
    return std::ranges::all_of(name, [&](char c) { return static_cast<unsigned char>(c) < 0x80 && word(c); });
}

Result<ReadChoice> read_agent_choice(const Json& value) {
    if (!value.is_object()) return fail("the agent must be a JSON object");
    ReadChoice read;
    bool kind_seen = false;
    for (const auto& [key, member] : value.items()) {
        if (key == "kind") {
            // A `kind` that is not a text compares unequal to both words, so it is refused here
            // too.
            if (member != "corvane" && member != "command") return fail(R"(`kind` must be "corvane" or "command")");
            read.choice.corvane = member == "corvane";
            kind_seen = true;
        } else if (key == "name" || key == "command") {
            auto text = read_text(member, "`" + key + "`");
            if (!text) return text.failure();
            (key == "name" ? read.choice.name : read.choice.command) = std::move(*text);
        } else if (key == "args") {
            if (!member.is_array()) return fail("`args` must be a list of texts");
            if (member.size() > MAX_AGENT_ARGS) return fail("an agent takes at most 64 arguments");
            for (const auto& item : member) {
                auto text = read_text(item, "an argument");
                if (!text) return text.failure();
                read.choice.args.push_back(std::move(*text));
            }
        } else if (key == "env") {
            if (!member.is_array()) return fail("`env` must be a list of variables");
            if (member.size() > MAX_AGENT_VARIABLES) return fail("an agent takes at most 64 environment variables");
            for (const auto& item : member) {
                if (auto read_one = read_variable(item, read); !read_one) return read_one.failure();
            }
        } else {
            return unknown_key("the agent", key);
        }
    }
    // AgentChoice starts out as the engine, so without this check a record lacking `kind` would
    // quietly choose it.
    if (!kind_seen) return fail("the agent has no `kind`");
    // The engine needs no command. For a command agent, one made of spaces and tabs counts as
    // missing.
    if (!read.choice.corvane && read.choice.command.find_first_not_of(" \t") == std::string::npos) {
        return fail("Give the agent’s command.");
    }
    return read;
}

Json agent_choice_json(const AgentChoice& choice) {
    Json env = Json::array();
    for (const auto& variable : choice.env) {
        Json item{{"name", variable.name}, {"secret", variable.secret}};
        // The key is left out rather than written empty; read_variable accepts a secret without a
        // value, so the record reads back equal.
        if (!variable.secret) item["value"] = variable.value;
        env.push_back(std::move(item));
    }
    return Json{
        {"kind", choice.corvane ? "corvane" : "command"},
        {"name", choice.name},
        {"command", choice.command},
        {"args", choice.args},
        {"env", std::move(env)},
    };
}

Result<AgentChoice> load_agent_choice(const std::filesystem::path& folder) {
    auto bytes = platform::read_whole_file(folder / AGENT_FILE_NAME, MAX_AGENT_FILE_BYTES);
    if (!bytes) return fail("Cannot read the agent choice: " + bytes.error());
    // The read worked but found no file. An empty file is another case: it goes on to the parser
    // and is refused as not JSON.
    if (!*bytes) return AgentChoice{};
    if ((*bytes)->size() > MAX_AGENT_FILE_BYTES)
        return fail("Cannot read the agent choice: the file is larger than 256 KiB.");
    // With exceptions turned off, a syntax error comes back as a discarded value instead of being
    // thrown.
    auto parsed = Json::parse(**bytes, nullptr, false);
    if (parsed.is_discarded()) return fail("Cannot read the agent choice: the file is not JSON.");
    auto read = read_agent_choice(parsed);
    if (!read) {
        const auto& text = read.error();
        // Some texts are already whole sentences: “Give the agent’s command.” keeps its full stop,
        // while “the agent has no `kind`” gets one.
        return fail("Cannot read the agent choice: " + text + (text.ends_with('.') ? "" : "."));
    }
    // A secret value that was written into the file by hand is not used from there.
    return std::move(read->choice);
}

Result<void> save_agent_choice(const std::filesystem::path& folder, const AgentChoice& choice) {
    std::error_code ec;
    auto file = folder / AGENT_FILE_NAME;
    // symlink_status looks at the link itself, where status would follow it to its target. A file
    // that does not exist yet is not a link, so a first save goes on.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
        return fail("Cannot save the agent choice: " + file.string() + " is a link.");
    }
    if (auto created = platform::create_folders(folder); !created)
        return fail("Cannot save the agent choice: " + created.error());
    auto written = platform::write_file_atomically(file, agent_choice_json(choice).dump(2));
    if (!written) return fail("Cannot save the agent choice: " + written.error());
    return {};
}

}  // namespace corvane::agent
