// The tour's terminal check: a person on a normal road sees no warning or error line but those
// the system's design asks for, and those of a road about an error, which its leg names.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Tour/Tour.h"

void Tour::requireAQuietTerminal(const ProgramProcess& client) const {
    const auto found = alarms(client.output(), expectedOnTheTerminal_);
    if (found.empty())
        return;
    std::ostringstream lines;
    for (const auto& line : found)
        lines << "\n  " << line;
    ADD_FAILURE() << "the client's terminal showed " << found.size()
                  << " warning or error line(s) that this road does not expect:" << lines.str();
}
