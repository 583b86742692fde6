#pragma once
// The program's terminal shows a person what the client does and what they can do next: the
// system log's entries go to syslog(3) as ever, and to the terminal unless they are the card
// reader's trace, which shows there only while the log's level is debug or more (the log's store
// keeps it at every level that lets it through). A terminal line is short: the time of day, then
// the entry's level, tag and text.

#include "Platform/OSLog/OSLog.h"

class TerminalLog {
  public:
    // Makes it the process's log sink, to the end of the process: lines logged while the
    // process exits go the same way.
    static void install();

    // Whether an entry of the client's log reaches the terminal at the log's current level.
    static bool shows(const OSLogEntry& entry);
};
