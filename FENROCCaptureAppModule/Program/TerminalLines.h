#pragma once
// How the terminal shows a log entry's message: each line at most `terminalLineLimit` characters
// (a server's whole answer quoted in an error, say), the rest said to be in the log, whose store
// keeps the entry whole.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t terminalLineLimit = 300;

std::string terminalLines(std::string_view message);

struct OSLogEntry;

// The terminal's line of an entry: its time of day and its message, which names its level and
// tag ("I:(Startup) ..."); an entry without that form names its level. Further lines indented.
std::string terminalLine(const OSLogEntry& entry);
