#pragma once
// Pictures of views, as UIGraphicsImageRenderer draws a view hierarchy: the view's tree is laid
// out, then the view and its subviews are drawn from its bounds' top left into a bitmap of the
// renderer's size at the format's scale, and given as an image or as PNG bytes. The same tree
// gives the same bytes on every run. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIImage.h"

class UIView;

struct UIGraphicsImageRendererFormat {
    // Device pixels per point; the screen's scale by default.
    CGFloat scale = 0;
    // An opaque picture starts white; a transparent one starts clear.
    bool opaque = false;
};

class UIGraphicsImageRenderer {
  public:
    // A size without area or not finite makes empty pictures.
    explicit UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format = {});

    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }

    // The view drawn with its subtree; null for an empty size.
    std::shared_ptr<UIImage> image(UIView& view) const;
    // The same as PNG bytes; empty for an empty size.
    std::vector<std::uint8_t> pngData(UIView& view) const;
    // PNG bytes of an image's pixels; empty when it has none.
    static std::vector<std::uint8_t> pngData(const UIImage& image);

  private:
    CGSize size_;
    CGFloat scale_;
    bool opaque_;
};
