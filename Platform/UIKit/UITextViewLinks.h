#pragma once
// Where a finger finds a link of a text view: the first point, scanning its bounds every two
// points, whose link shows exactly `shown`; in window coordinates. Main thread only, as views.

#include <optional>
#include <string_view>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/UITextView.h"

inline std::optional<CGPoint> pointOnLinkShowing(const UITextView& view, std::string_view shown) {
    veltra::checkOnMainThread();
    const std::string& text = view.text();
    const CGRect bounds = view.bounds();
    for (CGFloat y = 1; y < bounds.size.height; y += 2) {
        for (CGFloat x = 1; x < bounds.size.width; x += 2) {
            const auto link = view.link({x, y});
            if (!link)
                continue;
            const std::size_t start = utf8OffsetOfUTF16Index(text, link->second.location);
            const std::size_t end =
                utf8OffsetOfUTF16Index(text, link->second.location + link->second.length);
            if (std::string_view(text).substr(start, end - start) == shown)
                return view.convertPoint({x, y}, nullptr);
        }
    }
    return std::nullopt;
}
