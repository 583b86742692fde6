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
// The same for the name of a table the server creates or addresses, which may not hold a "."
// either: the table's view takes the name as it is, and a page's unquoted "main.queue" would
// read it as the store's own queue table.
void requireTableName(std::string_view name);

inline std::string quoteIdentifier(std::string_view name) {
    return quoteSQLIdentifier(name);
}
inline std::string quoteLiteral(std::string_view text) {
    return quoteSQLLiteral(text);
}

// An index entry "column [COLLATE BINARY|NOCASE|RTRIM] [ASC|DESC]" as SQL with the column quoted;
// anything else throws code 5.
std::string indexEntry(std::string_view entry);

// An option value that FTS5 can read once quoted as a literal: one with a quote must be barewords
// and '…' literals separated by blanks (tokenize = "unicode61 tokenchars '-_'"); otherwise throws
// code 5 "Invalid search option value: <value>".
void requireSearchOptionValue(std::string_view value);

// "fts5", "fts4" or "fts3"; anything else throws code 5.
std::string requireSearchModule(std::string_view module);

}  // namespace VKDSQLText
