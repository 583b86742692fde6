#pragma once
// The one rule by which names from outside (a server's tables and columns, items a page may
// rewrite) may reach SQL text: checked against a strict pattern, then quoted. Values never go
// into the text; they are bound as parameters, or escaped as literals where a statement cannot
// take parameters (DDL, triggers).

#include <string>
#include <string_view>

// A letter or "_" first, then up to 127 letters, digits, "_", ".", "-" or "$". Names beginning
// with "sqlite_" (any case) are the library's own and are refused too.
bool isSafeSQLIdentifier(std::string_view name);

// "name" with inner double quotes doubled.
std::string quoteSQLIdentifier(std::string_view name);
// 'text' with inner single quotes doubled.
std::string quoteSQLLiteral(std::string_view text);
