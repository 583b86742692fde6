#include "Orvane/CaseAPI/URLParameters.h"

#include "Platform/Foundation/NoDestructor.h"

#include <vector>

namespace orvane {

namespace {
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}
}  // namespace

StringMap parseQuery(std::string_view url) {
    StringMap map;
    const auto parts = split(url, '?');
    if (parts.size() != 2) {
        return map;
    }
    for (std::string_view piece : split(parts[1], '&')) {
        if (piece.empty()) {
            continue;
        }
        const auto keyAndValue = split(piece, '=');
        if (keyAndValue.size() == 2) {
            map.insertOrAssign(std::string(keyAndValue[0]), std::string(keyAndValue[1]));
        }
    }
    return map;
}

const std::shared_ptr<URLParameters::Empty>& URLParameters::Empty::shared() {
    static const NoDestructor<std::shared_ptr<URLParameters::Empty>> instance(
        std::make_shared<Empty>(Token{}));
    return *instance;
}

std::shared_ptr<URLParameters::Empty> URLParameters::Empty::from(const StringMap&) const {
    return shared();
}

}  // namespace orvane
