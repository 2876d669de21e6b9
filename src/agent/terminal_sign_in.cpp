/*
 * Builds the agent's command line, wraps it in the first terminal emulator found, and starts that
 * with the sign-in's environment. One running terminal is held for the whole process, and a new
 * one takes its place once it has started. When no emulator is found, the failure text carries the
 * command, quoted for a shell, for the user to run.
 */
#include "agent/terminal_sign_in.hpp"

#include <mutex>

#include "platform/process_spawn.hpp"

namespace corvane::agent {

namespace {

struct Terminal {
    const char* program;
    const char* run_flag;
};

// Order is preference: the first one that resolves is used.
constexpr Terminal TERMINALS[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
    {"xfce4-terminal", "-x"},      {"kitty", "--"},          {"xterm", "-e"},
};

// Shown to the user to copy: each word quoted when it needs to be.
std::string shown_command(const std::vector<std::string>& argv) {
    std::string text;
    for (const auto& word : argv) {
        if (!text.empty()) text += ' ';
        // An empty word needs quotes too, or it would vanish from the copied line.
        bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:@%+,") ==
                                          std::string::npos;
        if (plain) {
            text += word;
            continue;
        }
        text += '\'';
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += '\'';
    }
    return text;
}

// Guards the slot that running_terminal returns; hold it while using that reference.
std::mutex terminal_mutex;
// Never destroyed: at the client's exit the tree guard ends the terminal's tree. Made at its
// first use, where a failure to allocate it reaches the caller rather than ending the start.
std::optional<platform::ChildProcess>& running_terminal() {
    static auto& terminal = *new std::optional<platform::ChildProcess>();
    return terminal;
}

}  // namespace

Result<std::vector<std::string>> terminal_command_line(const std::vector<std::string>& argv,
                                                       const std::optional<std::string>& path_variable) {
    for (const auto& terminal : TERMINALS) {
        auto program = platform::resolve_program(terminal.program, true, path_variable);
        if (!program) continue;
        std::vector<std::string> line{*program, terminal.run_flag};
        // Each argument stays its own element, so no quoting is needed here, unlike in the text
        // shown to the user.
        line.insert(line.end(), argv.begin(), argv.end());
        return line;
    }
    return fail("No terminal emulator was found. To sign in, run this in a terminal, then choose Done: " +
                shown_command(argv));
}

Result<void> start_terminal_sign_in(const AgentChoice& choice, const std::vector<std::string>& extra_args,
                                    const std::map<std::string, std::string>& extra_env,
                                    platform::Environment environment) {
    if (choice.corvane) return fail("The Corvane engine has no terminal sign-in.");
    for (const auto& [name, value] : extra_env) {
        // Failing midway leaves nothing behind, since `environment` is this call's own copy.
        if (!is_variable_name(name)) return fail("The agent asked for a bad variable name in its sign-in.");
        environment.set(name, value);
    }
    std::vector<std::string> argv{choice.command};
    argv.insert(argv.end(), choice.args.begin(), choice.args.end());
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    // Uses the PATH of the finished environment, so one set by the choice or by `extra_env`
    // counts. A command that does not resolve stays as written, and the terminal is still opened
    // with it.
    if (auto program = platform::resolve_program(choice.command, true, environment.get("PATH"))) argv[0] = *program;
    auto line = terminal_command_line(argv, environment.get("PATH"));
    if (!line) return line.failure();

    platform::SpawnOptions options;
    options.program = line->front();
    options.args.assign(line->begin() + 1, line->end());
    // Moved last, after both lookups of PATH above.
    options.environment = std::move(environment);
    // The user answers in the terminal's own window, so the emulator's standard streams are not
    // needed.
    options.stdin_stream = platform::Stdio::null_device();
    options.stdout_stream = platform::Stdio::null_device();
    options.stderr_stream = platform::Stdio::null_device();
    options.guard_tree = true;
    options.tree_life = platform::TreeLife::with_host;
    auto child = platform::spawn_process(options);
    if (!child) return fail("Could not open a terminal: " + child.error());
    // Taken after the new process has started, so a failed start returns above and leaves the
    // earlier terminal running.
    std::lock_guard lock(terminal_mutex);
    // Letting go of the earlier terminal ends its tree.
    running_terminal().reset();
    running_terminal().emplace(std::move(*child));
    return {};
}

}  // namespace corvane::agent
