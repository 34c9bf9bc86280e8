// The cache's folder and database as only their user may have made them: created private,
// and refused when they are links or when someone else owns or may write them.
#pragma once

#include <string>

namespace velquorin {

// Creates the folder `directory` (and its missing parents) with mode 0700 when missing. True
// when it is then a folder, not a symbolic link, owned by the effective user and writable by
// neither group nor others.
bool prepare_private_folder(const std::string& directory);

// Creates the file `path` with mode 0600 when missing, never through a symbolic link. True
// when it is then a regular file, not a symbolic link, owned by the effective user and
// writable by neither group nor others.
bool prepare_private_file(const std::string& path);

}  // namespace velquorin
