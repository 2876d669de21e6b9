// Listing a folder's entry names the way engine discovery needs it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace corvane::platform {

// The names of up to `limit` entries of `folder`, in the order the system reports them,
// unsorted; "." and ".." are never entries; entries of every kind count. A folder that
// does not exist or cannot be listed gives nothing; a read error ends the listing.
std::vector<std::string> list_folder_entries(const std::string& folder, std::size_t limit);

// The seam through which callers list folders; tests pass their own.
using FolderLister = std::function<std::vector<std::string>(const std::string& folder, std::size_t limit)>;

}  // namespace corvane::platform
