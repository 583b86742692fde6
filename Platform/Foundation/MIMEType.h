#pragma once
// The registered MIME types of the file name extensions the platform knows (the uniform type
// identifiers' table).

#include <optional>
#include <string>
#include <string_view>

// The MIME type of a file name extension without its dot, in any letter case; nothing when the
// extension is not known.
std::optional<std::string> mimeTypeForExtension(std::string_view extension);
