// The engine candidate list: for one workspace, the ordered paths that could
// be the engine's executable, best first. Built from names; only the Python installation
// folders are listed. No state, no lock, no failure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.hpp"
#include "platform/environment.hpp"
#include "platform/folder_entries.hpp"

namespace corvane::engine {

using EngineCandidates = std::vector<std::string>;

// The most entries taken from each Python installation root.
inline constexpr std::size_t PYTHON_FOLDER_LIMIT = 12;

// `executable`: the configured engine (engine_start passes its argument; discovery none).
// When it holds anything but Unicode White_Space, the list is exactly that text, untrimmed.
// Otherwise the search list of the style:
//
// Windows (L = %LOCALAPPDATA%, A = %APPDATA%, E = %CORVANE_HOME% when set, else home\.corvane;
// a set variable counts even when empty):
//   W\.venv\Scripts\corvane.exe, W\venv\Scripts\corvane.exe, each PATH entry\corvane.exe,
//   H\.local/bin\corvane.exe, E\corvane-agent\venv\Scripts\corvane.exe,
//   E\corvane-agent\.venv\Scripts\corvane.exe, [L set] L\corvane\bin\corvane.exe and
//   L\corvane\corvane-agent/venv/Scripts\corvane.exe,
//   H\.local/share/pipx/venvs/corvane-agent\Scripts\corvane.exe,
//   H\.local/pipx/venvs/corvane-agent\Scripts\corvane.exe,
//   [A set] each taken entry of A\Python + \Scripts\corvane.exe,
//   [L set] each taken entry of L\Programs/Python + \Scripts\corvane.exe.
//
// POSIX (E = $CORVANE_HOME when set, even empty, else H/.corvane; D = $XDG_DATA_HOME when
// it is an absolute path, else H/.local/share; P = $PYENV_ROOT when not empty, else H/.pyenv):
//   W/.venv/bin/corvane, W/venv/bin/corvane, each PATH entry/corvane (an empty entry gives
//   the relative "corvane"), H/.local/bin/corvane, E/corvane-agent/venv/bin/corvane,
//   E/corvane-agent/.venv/bin/corvane, D/corvane/bin/corvane,
//   D/corvane/corvane-agent/venv/bin/corvane,
//   H/.local/share/pipx/venvs/corvane-agent/bin/corvane,
//   H/.local/pipx/venvs/corvane-agent/bin/corvane, each taken entry of P/versions +
//   /bin/corvane, D/uv/tools/corvane-agent/bin/corvane.
//
// A Python root's entries are the first PYTHON_FOLDER_LIMIT that `list_folder` reports, in
// its order. Last, of every run of neighbouring paths that are equal by components
// (platform::paths_equal), only the first stays.
EngineCandidates engine_candidates(const std::optional<std::string>& executable, std::string_view workspace,
                                   std::string_view home, const std::optional<std::string>& path_env,
                                   const platform::Environment& env, platform::PathStyle style,
                                   const platform::FolderLister& list_folder = platform::list_folder_entries);

// Drops every path that equals (by components) the path kept just before it.
void remove_neighbour_duplicates(EngineCandidates& candidates, platform::PathStyle style);

}  // namespace corvane::engine
