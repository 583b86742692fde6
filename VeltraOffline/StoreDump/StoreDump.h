#pragma once
// The content of a client store as text that two stores share exactly when they hold the same
// data: every table's rows sorted, files by their bytes instead of their random names, no
// identifiers or times. And what a finished synchronisation must not leave behind.

#include <string>
#include <vector>

class VKDDAOProvider;

// The stores's tables (search indexes by their rows, not their internals), the synchronisation
// rows without identifiers and times, and the referenced files' bytes.
std::string canonicalStoreDump(VKDDAOProvider& provider);

// Temporary tables, staged or removed rows, and files that no row references.
std::vector<std::string> storeLeftovers(VKDDAOProvider& provider);
