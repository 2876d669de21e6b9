// Path text for both path styles, without touching the file system: joining, splitting
// into components, component comparison, and splitting a PATH value.
//
// Windows paths follow these rules: an optional
// prefix (drive "C:", UNC "\\server\share", device "\\.\NAME", or the extended-length
// "\\?\" form of one of these), an optional root separator, and names; backslash and slash
// both separate, except in extended-length form (backslash only). POSIX paths: an optional
// root "/" and names separated by "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

enum class PathStyle { posix, windows };

#ifdef _WIN32
inline constexpr PathStyle native_path_style = PathStyle::windows;
#else
inline constexpr PathStyle native_path_style = PathStyle::posix;
#endif

enum class ComponentKind { prefix, root, current, parent, name };
enum class PrefixKind { verbatim, verbatim_unc, verbatim_disk, device, unc, disk };

// One component; its views point into the path it was read from.
struct PathComponent {
    ComponentKind kind;
    std::string_view text;                      // as written: the whole prefix, a name, ".", ".." or the root separator
    PrefixKind prefix_kind = PrefixKind::disk;  // only for a prefix
    std::string_view first;                     // prefix: the drive letter, UNC server, verbatim or device name
    std::string_view second;                    // prefix: the UNC share
};

// Components in order: [prefix] [root] ["." only at the very start of a relative path
// without prefix; in extended-length form every "."] names and "..". Empty names (repeated
// or trailing separators) and other "." names are left out.
std::vector<PathComponent> path_components(std::string_view path, PathStyle style);

// Equal component lists. The drive letter compares without regard to letter case; every
// other component byte for byte; different prefix kinds never compare equal.
bool paths_equal(std::string_view a, std::string_view b, PathStyle style);
// `base`'s components are the beginning of `path`'s: a folder lies under itself, and every
// path lies under the empty path.
bool path_starts_with(std::string_view path, std::string_view base, PathStyle style);

// `base` joined with the relative `piece`, which is appended exactly as written:
// - empty `base`: `piece`;
// - POSIX: one "/" between, unless `base` ends in "/";
// - Windows: one backslash between, unless `base` ends in "\" or "/" or is a bare drive
//   ("C:"); an extended-length `base` ("\\?\...") is rebuilt from its components and the
//   piece's: backslash-separated, "." pieces dropped, ".." removing the name before it.
std::string join_path(std::string_view base, std::string_view piece, PathStyle style);

// The entries of a PATH value, in order; entries are not trimmed, expanded or tested.
// - POSIX: split at ":", every entry kept, empty ones included (an empty entry means the
//   current folder), so an empty value gives one empty entry.
// - Windows: a double quote toggles quoting and is dropped; ";" outside quotes ends an
//   entry; an entry is produced at each such ";" and once more at the end when the value
//   is empty, ends with ";" or has characters after the last one.
std::vector<std::string> split_search_path(std::string_view value, PathStyle style);

}  // namespace corvane::platform
