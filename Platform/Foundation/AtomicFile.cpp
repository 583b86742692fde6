/*
 * Delegates the whole replacement to writeFileDurably and returns its result unchanged.
 */
#include "Platform/Foundation/AtomicFile.h"

#include "Platform/Foundation/DurableFile.h"

int writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    return writeFileDurably(path, bytes);
}
