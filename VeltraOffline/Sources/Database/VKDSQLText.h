#pragma once
// Names that come from the server (tables, columns, indexes, modules, options) reach SQL only
// through these helpers: checked against a strict pattern, then quoted. Values go in as bound
// parameters, or as escaped literals where a statement cannot take parameters (DDL, triggers).

#include <string>
#include <string_view>

#include "Platform/Foundation/SQLIdentifier.h"

namespace VKDSQLText {

// The shared rule of Platform/Foundation/SQLIdentifier.h.
inline bool isSafeIdentifier(std::string_view name) {
    return isSafeSQLIdentifier(name);
}

// Throws VKDClientStoreError code 5 "Invalid <what> name: <name>" unless the name is safe.
void requireIdentifier(std::string_view name, std::string_view what);

inline std::string quoteIdentifier(std::string_view name) {
    return quoteSQLIdentifier(name);
}
inline std::string quoteLiteral(std::string_view text) {
    return quoteSQLLiteral(text);
}

// An index entry "column [COLLATE BINARY|NOCASE|RTRIM] [ASC|DESC]" as SQL with the column quoted;
// anything else throws code 5.
std::string indexEntry(std::string_view entry);

// "fts5", "fts4" or "fts3"; anything else throws code 5.
std::string requireSearchModule(std::string_view module);

}  // namespace VKDSQLText
