#pragma once
// Replaces a file whole: the bytes go to a temporary file beside it, are flushed, and the
// temporary file is renamed over the target and the folder synced, so a reader (or a later start
// after a crash) sees the old content or the new, never a part.

#include <filesystem>
#include <string_view>

// 0 once the content and its name are on the disk, else the errno of the step that failed; the
// temporary file never stays behind. When only the folder's sync fails, the new content is in
// place but may not survive a crash.
int writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
