/*
 * Makes an application folder and its missing parents, but first refuses when the folder lies
 * under a home folder that is not there.
 */
#include "common/paths.hpp"
#include "platform/app_folders.hpp"
#include "platform/file_io.hpp"
#include "platform/file_kind.hpp"
#include "platform/home_folder.hpp"

namespace corvane::platform {

Result<void> create_app_folder(const std::filesystem::path& folder, const Environment& env) {
    const std::string text = path_to_utf8(folder);
    // Checked before creating, since create_folders would make the missing home too.
    if (auto home = home_folder(env); home && path_starts_with(text, *home, native_path_style) && !is_folder(*home)) {
        return fail("The home folder " + *home + " does not exist.");
    }
    if (auto made = create_folders(folder); !made) return fail(text + ": " + made.error());
    return {};
}

}  // namespace corvane::platform
