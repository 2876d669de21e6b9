/*
 * Turns path text into a list of typed components and compares paths through those lists, so
 * repeated or trailing separators make no difference. For Windows text the prefix is recognised
 * first, because it decides where the rest begins and which characters separate there. Joining
 * appends text, except that an extended-length base is taken apart into components and written out
 * again. No state is kept between calls, and the component views stay usable only while the
 * caller's text lives. Splitting a search path works on plain characters and uses none of the
 * component code.
 */
#include "common/paths.hpp"

#include <optional>

namespace corvane::platform {

namespace {

// "verbatim" only matters for Windows: there a slash becomes an ordinary name character, so
// "\\?\C:\a/b" holds the single name "a/b" after its root.
bool is_separator(char c, PathStyle style, bool verbatim) {
    if (style == PathStyle::posix) return c == '/';
    return c == '\\' || (!verbatim && c == '/');
}

bool is_verbatim(PrefixKind kind) {
    return kind == PrefixKind::verbatim || kind == PrefixKind::verbatim_unc || kind == PrefixKind::verbatim_disk;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The text before the first separator, and the text after it.
std::pair<std::string_view, std::string_view> next_component(std::string_view s, bool verbatim) {
    // "a" and "a\" both give an empty rest, so a caller cannot tell a missing separator from a
    // trailing one.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (is_separator(s[i], PathStyle::windows, verbatim)) return {s.substr(0, i), s.substr(i + 1)};
    }
    return {s, {}};
}

bool has_drive(std::string_view s) { return s.size() >= 2 && s[1] == ':' && is_ascii_letter(s[0]); }
// A drive that is the whole first component ("C:" followed by nothing or a separator).
bool has_exact_drive(std::string_view s) {
    return has_drive(s) && (s.size() == 2 || is_separator(s[2], PathStyle::windows, false));
}

// "length" leaves out a separator that follows the drive, name or share, so path_components can
// resume there and still find the root.
struct Prefix {
    PrefixKind kind;
    std::size_t length;
    std::string_view first;
    std::string_view second;
};

// The prefix forms are recognised on the first eight bytes with "/" read as "\"; the
// extended-length form needs real backslashes in its first four bytes.
std::optional<Prefix> windows_prefix(std::string_view path) {
    auto window_has = [&](std::size_t at, std::string_view literal) {
        // This bound also keeps the indexing inside a short path. "\\?\UNC\" just fits, as 4 + 4 =
        // 8.
        if (at + literal.size() > std::min<std::size_t>(8, path.size())) return false;
        for (std::size_t i = 0; i < literal.size(); ++i) {
            char c = path[at + i] == '/' ? '\\' : path[at + i];
            if (c != literal[i]) return false;
        }
        return true;
    };
    // The "?" and "." forms must be tried before the plain share form, which would otherwise take
    // "?" or "." for a server name.
    if (window_has(0, "\\\\")) {
        // With slashes, as in "//?/C:/a", this test fails and the path is read as a share: server
        // "?", share "C:".
        if (window_has(2, "?\\") && path.substr(0, 4).find('/') == std::string_view::npos) {
            if (window_has(4, "UNC\\")) {
                auto [server, rest] = next_component(path.substr(8), true);
                auto share = next_component(rest, true).first;
                // "\\?\UNC\srv\data" gives 8 + 3 + 1 + 4 = 16. Without a share the separator after
                // the server is not counted, and path_components then reads it as the root.
                std::size_t length = 8 + server.size() + (share.empty() ? 0 : 1 + share.size());
                return Prefix{PrefixKind::verbatim_unc, length, server, share};
            }
            std::string_view rest = path.substr(4);
            // The drive must stand alone here: "\\?\C:x" falls through and becomes a verbatim name
            // "C:x". The length is 4 for the lead plus 2 for the drive.
            if (has_exact_drive(rest)) return Prefix{PrefixKind::verbatim_disk, 6, rest.substr(0, 1), {}};
            auto name = next_component(rest, true).first;
            return Prefix{PrefixKind::verbatim, 4 + name.size(), name, {}};
        }
        if (window_has(2, ".\\")) {
            auto name = next_component(path.substr(4), false).first;
            return Prefix{PrefixKind::device, 4 + name.size(), name, {}};
        }
        auto [server, rest] = next_component(path.substr(2), false);
        auto share = next_component(rest, false).first;
        // An incomplete share is no prefix at all: "\\srv" ends up as a root followed by the name
        // "srv".
        if (server.empty() || share.empty()) return std::nullopt;
        return Prefix{PrefixKind::unc, 2 + server.size() + 1 + share.size(), server, share};
    }
    // Text may follow the colon directly: "C:x" is a drive and a name without a root, so it
    // differs from "C:\x".
    if (has_drive(path)) return Prefix{PrefixKind::disk, 2, path.substr(0, 1), {}};
    return std::nullopt;
}

// A component that is no prefix.
PathComponent plain(ComponentKind kind, std::string_view text) {
    // prefix_kind keeps its default, which same_component reads only for prefixes.
    PathComponent part{};
    part.kind = kind;
    part.text = text;
    return part;
}

bool same_component(const PathComponent& a, const PathComponent& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case ComponentKind::prefix:
            if (a.prefix_kind != b.prefix_kind) return false;
            if (a.prefix_kind == PrefixKind::disk || a.prefix_kind == PrefixKind::verbatim_disk) {
                // "first" holds exactly one letter for both drive kinds, so index 0 exists.
                return ascii_upper(a.first[0]) == ascii_upper(b.first[0]);
            }
            return a.first == b.first && a.second == b.second;
        case ComponentKind::name: return a.text == b.text;
        default: return true;
    }
}

}  // namespace

std::vector<PathComponent> path_components(std::string_view path, PathStyle style) {
    std::vector<PathComponent> out;
    std::size_t pos = 0;
    bool verbatim = false;
    std::optional<Prefix> prefix;
    if (style == PathStyle::windows) prefix = windows_prefix(path);
    if (prefix) {
        out.push_back(
            {ComponentKind::prefix, path.substr(0, prefix->length), prefix->kind, prefix->first, prefix->second});
        // "verbatim" has to be set before separator_at is first called, since the lambda sees it
        // by reference.
        pos = prefix->length;
        verbatim = is_verbatim(prefix->kind);
    }
    auto separator_at = [&](std::size_t i) { return i < path.size() && is_separator(path[i], style, verbatim); };
    // A written root is taken before an implied one, so a share gets one root either way and
    // "\\srv\data" equals the same text with a trailing backslash.
    if (separator_at(pos)) {
        out.push_back(plain(ComponentKind::root, path.substr(pos, 1)));
        ++pos;
    } else if (prefix && (prefix->kind == PrefixKind::unc || prefix->kind == PrefixKind::device)) {
        out.push_back(plain(ComponentKind::root, {}));  // a share or device has its root implied
    } else if (!prefix && pos < path.size() && path[pos] == '.' && (pos + 1 == path.size() || separator_at(pos + 1))) {
        out.push_back(plain(ComponentKind::current, path.substr(pos, 1)));
        ++pos;
    }
    // Running up to pos == size handles an empty tail as one more empty name, which is dropped.
    // "/a//b/" gives root, "a", "b".
    while (pos <= path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !separator_at(end)) ++end;
        std::string_view name = path.substr(pos, end - pos);
        if (name == "..") out.push_back(plain(ComponentKind::parent, name));
        else if (name == ".") {
            if (verbatim) out.push_back(plain(ComponentKind::current, name));
        } else if (!name.empty()) {
            out.push_back(plain(ComponentKind::name, name));
        }
        pos = end + 1;
    }
    return out;
}

// "C:\a\.\b" equals "c:/a//b", but "./a" differs from "a" because a leading "." is kept. ".." is
// compared as written and never resolved.
bool paths_equal(std::string_view a, std::string_view b, PathStyle style) {
    auto left = path_components(a, style);
    auto right = path_components(b, style);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (!same_component(left[i], right[i])) return false;
    }
    return true;
}

// Whole components are compared, so "/ab" does not lie under "/a" although the text begins the
// same way.
bool path_starts_with(std::string_view path, std::string_view base, PathStyle style) {
    auto whole = path_components(path, style);
    auto start = path_components(base, style);
    if (start.size() > whole.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (!same_component(whole[i], start[i])) return false;
    }
    return true;
}

namespace {

// An extended-length base rebuilt with the piece's components.
std::string join_verbatim(std::string_view base, std::string_view piece) {
    auto parts = path_components(base, PathStyle::windows);
    // A prefix, root or "." in the piece adds nothing. ".." stops at the root: "\\?\C:\a" with
    // "..\..\b" gives "\\?\C:\b".
    for (const auto& part : path_components(piece, PathStyle::windows)) {
        if (part.kind == ComponentKind::name) parts.push_back(part);
        else if (part.kind == ComponentKind::parent && !parts.empty() && parts.back().kind == ComponentKind::name) {
            parts.pop_back();
        }
    }
    std::string out;
    bool need_separator = false;
    for (const auto& part : parts) {
        // A root writes its own backslash, so none is added before or after it. A base without a
        // root still gets one: "\\?\C:" and "a" give "\\?\C:\a".
        if (need_separator && part.kind != ComponentKind::root) out += '\\';
        if (part.kind == ComponentKind::root) out += '\\';
        else out.append(part.text);
        need_separator = part.kind != ComponentKind::root;
    }
    return out;
}

}  // namespace

std::string join_path(std::string_view base, std::string_view piece, PathStyle style) {
    if (base.empty()) return std::string(piece);
    // An empty piece still gets the separator: "a" joined with "" is "a/" in POSIX style.
    bool need_separator = !is_separator(base.back(), style, false);
    if (style == PathStyle::windows) {
        auto prefix = windows_prefix(base);
        if (prefix && is_verbatim(prefix->kind) && !piece.empty()) return join_verbatim(base, piece);
        // A backslash after a bare drive would turn a drive-relative path into a rooted one, so
        // "C:" and "a" give "C:a".
        if (prefix && prefix->kind == PrefixKind::disk && prefix->length == base.size()) need_separator = false;
    }
    std::string out(base);
    if (need_separator) out += style == PathStyle::windows ? '\\' : '/';
    out.append(piece);
    return out;
}

std::vector<std::string> split_search_path(std::string_view value, PathStyle style) {
    std::vector<std::string> entries;
    if (style == PathStyle::posix) {
        std::size_t start = 0;
        for (;;) {
            std::size_t colon = value.find(':', start);
            // With no colon left, npos serves as the count and takes the rest. "a::b" gives "a",
            // "" and "b".
            entries.emplace_back(value.substr(start, colon == std::string_view::npos ? colon : colon - start));
            if (colon == std::string_view::npos) return entries;
            start = colon + 1;
        }
    }
    // Every piece between unquoted semicolons is an entry, the first and the last included.
    std::string current;
    // Quotes may open and close anywhere in an entry. One left open makes later semicolons part of
    // the same entry.
    bool quoted = false;
    for (char c : value) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            entries.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next entry
            // is collected.
            current.clear();
        } else {
            current += c;
        }
    }
    entries.push_back(std::move(current));
    return entries;
}

}  // namespace corvane::platform
