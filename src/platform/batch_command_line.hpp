// Starting a batch file (.bat, .cmd) on Windows. The system runs one only through its
// command interpreter, which reads the line by rules of its own (%-expansion, & | < > ^ and
// the quotes around them), not by the argument rules of ordinary programs: arguments quoted
// for those could end a quoted stretch early and run commands of their choice. The rule
// here is pure text, so both systems test it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace corvane::platform {

// Whether Windows would run `path` as a batch file: its name ends in ".bat" or ".cmd" in
// any letter case, once the trailing dots and spaces that the system drops are dropped.
bool is_batch_file(std::string_view path);

// The interpreter's command line (UTF-8) that runs `script` with `args`, each arriving as
// written both at the batch file's %1... and at a program it hands %* to:
//   cmd.exe /e:ON /v:OFF /d /c ""SCRIPT" ARG..."
// AutoRun commands off (/d), delayed expansion off (/v:OFF, so ! stands for itself),
// extensions on (/e:ON). An extended-length script path is given in its ordinary form,
// which the interpreter can run. An argument with anything beyond letters, digits and
// #$*+-./:?@\_ is quoted, so & | < > ^ ( ) and spaces are plain text. Refused with its text:
// a double quote, a percent sign, a line break or another control character in an argument
// (none can be passed unchanged), and a script path that cannot be passed either.
Result<std::string> batch_command_line(std::string_view script, const std::vector<std::string>& args);

}  // namespace corvane::platform
