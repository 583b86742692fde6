#pragma once
// Points, sizes, rectangles and affine transforms, in points, as the UI layer measures them.

#include <cmath>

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

// The smallest rectangle that holds every point; empty for none.
template <class Points>
CGRect enclosingRect(const Points& points) {
    auto it = points.begin();
    if (it == points.end())
        return CGRectZero;
    CGFloat minX = it->x, maxX = it->x, minY = it->y, maxY = it->y;
    for (; it != points.end(); ++it) {
        minX = it->x < minX ? it->x : minX;
        maxX = it->x > maxX ? it->x : maxX;
        minY = it->y < minY ? it->y : minY;
        maxY = it->y > maxY ? it->y : maxY;
    }
    return CGRect::make(minX, minY, maxX - minX, maxY - minY);
}

struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};

// The rectangle with each edge moved inwards by its inset.
constexpr CGRect UIEdgeInsetsInsetRect(const CGRect& rect, const UIEdgeInsets& insets) {
    return {{rect.origin.x + insets.left, rect.origin.y + insets.top},
            {rect.size.width - insets.left - insets.right,
             rect.size.height - insets.top - insets.bottom}};
}

// The overlap of two rectangles; a rectangle without area at the first's origin when none.
constexpr CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    const CGFloat left = a.origin.x > b.origin.x ? a.origin.x : b.origin.x;
    const CGFloat top = a.origin.y > b.origin.y ? a.origin.y : b.origin.y;
    const CGFloat aRight = a.origin.x + a.size.width, bRight = b.origin.x + b.size.width;
    const CGFloat aBottom = a.origin.y + a.size.height, bBottom = b.origin.y + b.size.height;
    const CGFloat right = aRight < bRight ? aRight : bRight;
    const CGFloat bottom = aBottom < bBottom ? aBottom : bBottom;
    if (right <= left || bottom <= top)
        return {a.origin, {0, 0}};
    return {{left, top}, {right - left, bottom - top}};
}

// The smallest rectangle holding both; one without area counts as none.
constexpr CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    const auto empty = [](const CGRect& r) { return !(r.size.width > 0) || !(r.size.height > 0); };
    if (empty(a))
        return b;
    if (empty(b))
        return a;
    const CGFloat left = a.origin.x < b.origin.x ? a.origin.x : b.origin.x;
    const CGFloat top = a.origin.y < b.origin.y ? a.origin.y : b.origin.y;
    const CGFloat aRight = a.origin.x + a.size.width, bRight = b.origin.x + b.size.width;
    const CGFloat aBottom = a.origin.y + a.size.height, bBottom = b.origin.y + b.size.height;
    const CGFloat right = aRight > bRight ? aRight : bRight;
    const CGFloat bottom = aBottom > bBottom ? aBottom : bBottom;
    return {{left, top}, {right - left, bottom - top}};
}

// Left and top edges inside, right and bottom edges outside.
constexpr bool CGRectContainsPoint(const CGRect& rect, CGPoint point) {
    return point.x >= rect.origin.x && point.y >= rect.origin.y &&
           point.x < rect.origin.x + rect.size.width && point.y < rect.origin.y + rect.size.height;
}

// x' = a x + c y + tx, y' = b x + d y + ty.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // `first` applied first, then this one.
    constexpr CGAffineTransform concatenating(const CGAffineTransform& first) const {
        return {a * first.a + c * first.b,        b * first.a + d * first.b,
                a * first.c + c * first.d,        b * first.c + d * first.d,
                a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
    }
    constexpr CGPoint apply(CGPoint point) const {
        return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
    }
    // A rotation by `radians` (positive turns from x towards y).
    static CGAffineTransform rotation(CGFloat radians);
    constexpr bool isIdentity() const {
        return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0;
    }
    bool operator==(const CGAffineTransform&) const = default;
};

inline CGAffineTransform CGAffineTransform::rotation(CGFloat radians) {
    const CGFloat cosine = std::cos(radians), sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
}
