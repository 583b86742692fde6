/*
 * Escapes byte by byte, which leaves UTF-8 intact because multi-byte characters contain no ASCII
 * bytes; an existing entity is escaped again, so "&lt;" becomes "&amp;lt;".
 */
#include "Platform/Foundation/XMLText.h"

void appendXMLEscaped(std::string& out, std::string_view text) {
    // Covers text without special characters; entities may still make the string grow.
    out.reserve(out.size() + text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
}

std::string xmlEscaped(std::string_view text) {
    std::string out;
    appendXMLEscaped(out, text);
    return out;
}
