#pragma once
// How the terminal shows a log entry's message: each line at most `terminalLineLimit` characters
// (a server's whole answer quoted in an error, say), the rest said to be in the log, whose store
// keeps the entry whole.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t terminalLineLimit = 300;

std::string terminalLines(std::string_view message);
