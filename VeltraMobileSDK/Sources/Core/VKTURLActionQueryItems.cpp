/*
 * Strips the client's action markers from a URL by editing its text in place, so that scheme, path
 * and fragment keep their exact spelling.
 */
#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"

#include <string>
#include <vector>

URL removingActionQueryItems(const URL& url) {
    const auto query = url.query();
    if (!query || query->find(VKTActionQueryItemPrefix) == std::string::npos)
        return url;
    std::string text = url.absoluteString();
    // The query follows the first "?"; the same text earlier in the path is not it.
    const auto mark = text.find('?');
    if (mark == std::string::npos || text.compare(mark + 1, query->size(), *query) != 0)
        return url;
    const auto position = mark + 1;

    std::string retained;
    std::size_t start = 0;
    // Running while start equals the size handles a last empty piece; end + 1 then passes the size
    // and stops the loop. With P for the prefix, "a=1&Px=2&b=3" leaves "a=1&b=3". Empty pieces go
    // too.
    while (start <= query->size()) {
        const auto end = std::min(query->find('&', start), query->size());
        const std::string_view piece = std::string_view(*query).substr(start, end - start);
        if (!piece.empty() && !piece.starts_with(VKTActionQueryItemPrefix)) {
            if (!retained.empty())
                retained += '&';
            retained += piece;
        }
        start = end + 1;
    }
    if (retained.empty()) {
        // Together with the "?" before it.
        text.erase(position - 1, query->size() + 1);
    } else {
        text.replace(position, query->size(), retained);
    }
    // An edited text that no longer parses gives back the original URL, markers included.
    return URL::make(text).value_or(url);
}
