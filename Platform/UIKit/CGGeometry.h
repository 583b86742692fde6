#pragma once
// Points, sizes and rectangles in points, as the UI layer measures them.

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    static constexpr CGRect make(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
        return CGRect{{x, y}, {width, height}};
    }
    CGFloat width() const { return size.width; }
    CGFloat height() const { return size.height; }
    bool operator==(const CGRect&) const = default;
};

inline constexpr CGRect CGRectZero{};
