#pragma once
// An image: its size in points, its scale and where it came from. Nothing is rasterised; an image
// drawn from text keeps what was drawn (text, font, transform), so tests can read it back.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/CGGeometry.h"

class UIFont;

struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};

// What was drawn into an image made from text.
struct UIImageTextDrawing {
    std::string text;
    std::shared_ptr<UIFont> font;
    CGFloat rotationRadians = 0;
    CGFloat scaleX = 1;
    CGFloat scaleY = 1;
};

class UIImage {
  public:
    explicit UIImage(CGSize size = {}, CGFloat scale = 1) : size_(size), scale_(scale) {}
    static std::shared_ptr<UIImage> make(CGSize size = {}, CGFloat scale = 1) {
        return std::make_shared<UIImage>(size, scale);
    }

    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }
    // The resource name the image was loaded by, if any.
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    const std::optional<UIImageTextDrawing>& textDrawing() const { return textDrawing_; }
    void setTextDrawing(UIImageTextDrawing drawing) { textDrawing_ = std::move(drawing); }
    bool isEmpty() const { return size_ == CGSize{} && !textDrawing_; }

  private:
    CGSize size_;
    CGFloat scale_;
    std::optional<std::string> name_;
    std::optional<UIImageTextDrawing> textDrawing_;
};
