#pragma once
// A file created, renamed or linked into a folder keeps its name after a crash only once the
// folder itself is synced: fsync(2) of the file holds its bytes, not the entry that names it.
// Through FileSystemCalls, as every durable write (DurableFile.h).

#include <filesystem>

// 0 once the folder's entries are on the disk, else the errno of the open(2) or fsync(2) that
// failed: the caller must not report a file named in it as safely written.
int syncFolderToDisk(const std::filesystem::path& folder);
