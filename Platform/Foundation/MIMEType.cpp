/*
 * Looks the extension up as a uniform type; an unknown or dynamic type gives no MIME type.
 */
#include "Platform/Foundation/MIMEType.h"

#include "Platform/UniformTypeIdentifiers/UTType.h"

std::optional<std::string> mimeTypeForExtension(std::string_view extension) {
    const auto type = UTType::typeWithFilenameExtension(extension);
    if (!type || type->isDynamic())
        return std::nullopt;
    return type->preferredMIMEType();
}
