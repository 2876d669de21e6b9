/*
 * Answers the page's calls about the agent by checking their arguments and joining the saved
 * choice, the process environment and the secret keeper. Loading tells the page whether each
 * secret has a value, but not the value; saving writes the record first and then brings the keeper
 * into line with it. The terminal call builds the same choice and environment and passes them to
 * start_terminal_sign_in. The keeper is shared, so a value held for the session by a save is found
 * by later loads and sign-ins.
 */
#include "agent/agent_commands.hpp"

#include <algorithm>

#include "agent/agent_launch.hpp"
#include "agent/known_agents.hpp"
#include "agent/terminal_sign_in.hpp"
#include "command/command_args.hpp"
#include "platform/app_folders.hpp"

namespace corvane::agent {

using command::Json;

namespace {

constexpr std::size_t MAX_SIGN_IN_ITEMS = 64;

// A missing argument gives an empty list, so callers need not tell it from an empty one. One item
// that is not a string refuses the whole list.
Result<std::vector<std::string>> read_texts(const command::Invocation& call, std::string_view key) {
    std::vector<std::string> texts;
    const Json* value = command::optional_arg(call, key);
    if (!value) return texts;
    if (!value->is_array() || value->size() > MAX_SIGN_IN_ITEMS) {
        return command::invalid_args(key, call.command, "expected a list of at most 64 texts");
    }
    for (const auto& item : *value) {
        if (!item.is_string())
            return command::invalid_args(key, call.command, command::type_mismatch(item, "a string"));
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

// The names are taken as they come; start_terminal_sign_in checks that they can be variable names.
Result<std::map<std::string, std::string>> read_text_map(const command::Invocation& call, std::string_view key) {
    std::map<std::string, std::string> map;
    const Json* value = command::optional_arg(call, key);
    if (!value) return map;
    if (!value->is_object() || value->size() > MAX_SIGN_IN_ITEMS) {
        return command::invalid_args(key, call.command, "expected an object of at most 64 texts");
    }
    for (const auto& [name, item] : value->items()) {
        if (!item.is_string())
            return command::invalid_args(key, call.command, command::type_mismatch(item, "a string"));
        map.emplace(name, item.get<std::string>());
    }
    return map;
}

}  // namespace

asio::awaitable<Result<Json>> agent_load_command(command::Host&, command::Invocation&) {
    auto choice = current_agent_choice(platform::Environment::from_process());
    if (!choice) co_return choice.failure();
    Json record = agent_choice_json(*choice);
    auto& secrets = agent_secrets();
    for (auto& item : record["env"]) {
        // Just the yes or no of the lookup leaves the host. `kept` is not a field of the saved
        // record: read_variable refuses it as unknown, so a page must drop it before sending the
        // record back.
        if (item["secret"] == true) item["kept"] = secrets.lookup(item["name"].get<std::string>()).has_value();
    }
    co_return Json{{"agent", std::move(record)}};
}

// The order matters: the old record is read before the new one replaces it, and secrets are
// touched after the file is written, so a failed save leaves them as they were.
asio::awaitable<Result<Json>> agent_save_command(command::Host&, command::Invocation& call) {
    auto argument = command::required_arg(call, "agent");
    if (!argument) co_return argument.failure();
    auto read = read_agent_choice(**argument);
    if (!read) co_return command::invalid_args("agent", call.command, read.error());
    auto folder = platform::config_folder();
    if (!folder) co_return fail("Cannot save the agent choice: " + folder.error());
    // A failure here does not stop the save; it just means there are no old names to compare.
    auto before = load_agent_choice(*folder);
    auto saved = save_agent_choice(*folder, read->choice);
    if (!saved) co_return saved.failure();

    auto& secrets = agent_secrets();
    if (before) {
        // A secret the agent no longer lists is not kept for it.
        for (const auto& old : before->env) {
            // A variable that stays in the list but turns plain counts as gone. With API_TOKEN and
            // DB_KEY saved as secrets and API_TOKEN alone in the new record, DB_KEY is forgotten.
            auto still = std::any_of(read->choice.env.begin(), read->choice.env.end(),
                                     [&](const AgentVariable& now) { return now.secret && now.name == old.name; });
            if (old.secret && !still) secrets.forget(old.name);
        }
    }
    // secret_values holds the newly given values alone, so a listed secret without one keeps its
    // earlier value. A store that refuses a value does not fail the command; the name is reported
    // in `sessionOnly`.
    auto kept = secrets.store(read->secret_values);
    co_return Json{{"sessionOnly", kept.session_only}, {"reason", kept.reason}};
}

Result<Json> agent_find_command(command::Host&, const command::Invocation&) {
    Json list = Json::array();
    for (const auto& found : find_known_agents(platform::Environment::from_process().get("PATH"))) {
        list.push_back(Json{{"id", found.id}, {"name", found.name}, {"command", found.command}, {"args", found.args}});
    }
    return list;
}

asio::awaitable<Result<Json>> agent_terminal_command(command::Host&, command::Invocation& call) {
    auto args = read_texts(call, "args");
    if (!args) co_return args.failure();
    auto env = read_text_map(call, "env");
    if (!env) co_return env.failure();
    const Json* own = command::optional_arg(call, "ownArgs");
    if (own && !own->is_boolean())
        co_return command::invalid_args("ownArgs", call.command, command::type_mismatch(*own, "a boolean"));
    auto process_env = platform::Environment::from_process();
    // Must come before `process_env` is moved from, below.
    auto choice = current_agent_choice(process_env);
    if (!choice) co_return choice.failure();
    auto environment = agent_environment(*choice, std::move(process_env), agent_secrets());
    // The agent's older form names the whole argument list in place of the chosen one.
    if (own && own->get<bool>()) choice->args.clear();
    auto started = start_terminal_sign_in(*choice, *args, *env, std::move(environment));
    if (!started) co_return started.failure();
    co_return Json(nullptr);
}

}  // namespace corvane::agent
