#pragma once
// Pictures of views, as UIGraphicsImageRenderer draws a view hierarchy: the view's tree is laid
// out, then the view and its subviews are drawn from its bounds' top left into a bitmap of the
// renderer's size at the format's scale, and given as an image or as PNG bytes. The same tree
// gives the same bytes on every run. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIImage.h"

class UIView;
class UIWindow;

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
    // PNG bytes of an image's pixels; empty when it has none. Any thread: it reads no view.
    static std::vector<std::uint8_t> pngData(const UIImage& image);

  private:
    CGSize size_;
    CGFloat scale_;
    bool opaque_;
};

// A rectangle of a picture, in pixels.
struct PictureRegion {
    std::size_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRegion&) const = default;
};

// Pictures of one window, one after another, at the screen's scale, opaque (white where no view
// covers it) or, for a window laid over another, clear there: each is the one before with only the
// part that changed drawn again (where the views that changed, moved, joined or left were drawn and
// are drawn now), the same picture as one drawn whole. It alone draws the window in part: another
// renderer drawing it so would take the changes from it. Main thread only.
class UIWindowPictureRenderer {
  public:
    struct Picture {
        std::shared_ptr<UIImage> image;  // null when the window has no area
        // The pixels drawn again; the whole picture the first time, for another window or size,
        // or when asked; nothing when nothing changed.
        std::optional<PictureRegion> redrawn;
    };

    explicit UIWindowPictureRenderer(CGFloat scale = 0, bool opaque = true);
    Picture draw(UIWindow& window, bool whole = false);

  private:
    CGFloat scale_;
    bool opaque_;
    std::weak_ptr<UIWindow> window_;
    std::shared_ptr<UIImage> last_;
};
