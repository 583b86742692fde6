#pragma once
// Replaces a file whole: the bytes go to a temporary file beside it, are flushed, and the
// temporary file is renamed over the target, so a reader (or a later start after a crash) sees
// the old content or the new, never a part.

#include <filesystem>
#include <string_view>

// 0 on success, else the errno of the step that failed; the temporary file never stays behind.
int writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
