#include "FENROCCaptureAppModule/Program/TerminalLines.h"

#include "Platform/Foundation/UTF8.h"
#include "Platform/OSLog/OSLog.h"

std::string terminalLines(std::string_view message) {
    std::string shown;
    while (!message.empty()) {
        const auto end = message.find('\n');
        const std::string_view line = message.substr(0, end);
        message = end == std::string_view::npos ? std::string_view{} : message.substr(end + 1);
        if (line.size() > terminalLineLimit) {
            // Cut where a character begins, never inside one.
            const std::size_t cut = utf8CharacterStart(line, terminalLineLimit);
            shown.append(line.substr(0, cut));
            shown += " ... (" + std::to_string(line.size() - cut) + " more bytes in the log)";
        } else {
            shown.append(line);
        }
        if (end != std::string_view::npos)
            shown += '\n';
    }
    return shown;
}

std::string terminalLine(const OSLogEntry& entry) {
    const std::string_view message = entry.message;
    // "I:(tag) ...": the level letter and the tag say what the entry is.
    const bool tagged = message.size() > 3 && message[1] == ':' && message[2] == '(';
    std::string line = OSLogTimeOfDay(entry.date) + " ";
    if (!tagged) {
        line += OSLogTypeName(entry.type);
        line += ": ";
    }
    line += OSLogIndentedText(terminalLines(message));
    line += '\n';
    return line;
}
