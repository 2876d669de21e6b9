/*
 * Decides from an executable's path how the engine is started. The path is split into components,
 * and only a launcher name leads to a search of nearby folders for a checkout's interpreter and
 * marker file; every other outcome runs the executable itself. The file probe is passed in, so the
 * decision can be made for either path style without touching the disk.
 */
#include "release/engine_command.hpp"

#include "platform/file_kind.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/utf8.hpp"

namespace corvane::release {

using platform::ComponentKind;
using platform::PathStyle;

namespace {

// Changes ASCII letters only, independent of the locale; bytes of longer UTF-8 sequences pass
// through unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_case_insensitive_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// Where a component ends in the path it was read from. A root that a UNC or device prefix
// only implies has no text of its own and ends where the prefix ends.
std::size_t end_of(std::string_view path, const std::vector<platform::PathComponent>& parts, std::size_t index) {
    // Walks back from `index` to the nearest component with text. The pointer subtraction needs
    // each text to be a view into `path` itself, not into a copy.
    for (std::size_t i = index + 1; i-- > 0;) {
        if (parts[i].text.data() != nullptr) {
            return static_cast<std::size_t>(parts[i].text.data() - path.data()) + parts[i].text.size();
        }
    }
    return 0;
}

EngineCommand prepared(std::string program, std::vector<std::string> args) {
    EngineCommand command;
    command.program = std::move(program);
    command.args = std::move(args);
    command.stdin_stream = platform::Stdio::pipe();
    command.stdout_stream = platform::Stdio::pipe();
    command.stderr_stream = platform::Stdio::pipe();
    command.end_on_release = true;
    return command;
}

}  // namespace

bool is_checkout_launcher_name(std::string_view file_name, PathStyle style) {
    // A name that is not well-formed UTF-8 is changed by the lossy conversion and so never counts
    // as a launcher.
    if (platform::utf8_lossy(file_name) != file_name) return false;
    if (style == PathStyle::posix) return file_name == POSIX_LAUNCHER_NAME;
    for (auto name : WINDOWS_LAUNCHER_NAMES) {
        if (ascii_case_insensitive_equal(file_name, name)) return true;
    }
    return false;
}

std::optional<std::string> parent_folder(std::string_view path, PathStyle style) {
    auto parts = platform::path_components(path, style);
    if (parts.empty()) return std::nullopt;
    auto last = parts.back().kind;
    if (last == ComponentKind::prefix || last == ComponentKind::root) return std::nullopt;
    if (parts.size() == 1) return std::string();
    // At least two components remain here, so the index is valid. For "/opt/corvane" the parts are
    // the root, "opt" and "corvane"; index 1 ends at byte 4, which gives "/opt".
    return std::string(path.substr(0, end_of(path, parts, parts.size() - 2)));
}

EngineCommand engine_command(std::string_view executable, PathStyle style, const RegularFileProbe& is_regular_file) {
    auto plain = [&] { return prepared(std::string(executable), {}); };

    auto parts = platform::path_components(executable, style);
    if (parts.empty() || parts.back().kind != ComponentKind::name) return plain();
    if (!is_checkout_launcher_name(parts.back().text, style)) return plain();

    auto folder1 = parent_folder(executable, style);
    if (!folder1) return plain();
    auto folder2 = parent_folder(*folder1, style);
    // A bare "corvane" stops here: its folder is "", which has no parent, so it runs directly
    // without a probe.
    if (!folder2) return plain();
    auto folder3 = parent_folder(*folder2, style);

    std::vector<std::string> roots;
    // For "/opt/src/venv/bin/corvane" folder 3 is "/opt/src", so the first probe is
    // "/opt/src/venv/bin/python".
    if (folder3) roots.push_back(*folder3);
    roots.push_back(*folder2);
    roots.push_back(platform::join_path(*folder2, CHECKOUT_SUBFOLDER, style));

    auto interpreter_piece = style == PathStyle::windows ? WINDOWS_INTERPRETER : POSIX_INTERPRETER;
    for (const auto& root : roots) {
        auto interpreter = platform::join_path(root, interpreter_piece, style);
        if (!is_regular_file(interpreter)) continue;
        if (!is_regular_file(platform::join_path(root, CHECKOUT_MARKER, style))) continue;
        // The module arguments come first, so whatever a caller appends reaches the engine and not
        // the interpreter.
        return prepared(std::move(interpreter), {"-m", std::string(ENGINE_MODULE)});
    }
    return plain();
}

EngineCommand engine_command(std::string_view executable) {
    return engine_command(executable, platform::native_path_style, is_regular_file);
}

bool is_regular_file(const std::string& path) { return platform::is_regular_file(path); }

}  // namespace corvane::release
