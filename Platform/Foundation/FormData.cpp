/*
 * Copies the text byte by byte, replacing just the quote, CR and LF; a percent sign passes
 * unchanged, so `5%"` becomes `5%%22`.
 */
#include "Platform/Foundation/FormData.h"

std::string escapedFormDataParameter(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"':
                escaped += "%22";
                break;
            case '\r':
                escaped += "%0D";
                break;
            case '\n':
                escaped += "%0A";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}
