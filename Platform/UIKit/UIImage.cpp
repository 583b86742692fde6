#include "Platform/UIKit/UIImage.h"

std::shared_ptr<UIImage> UIImage::make(UIImageBitmap bitmap, CGFloat scale) {
    auto image = std::make_shared<UIImage>(CGSize{static_cast<CGFloat>(bitmap.width) / scale,
                                                  static_cast<CGFloat>(bitmap.height) / scale},
                                           scale);
    image->bitmap_ = std::make_shared<const UIImageBitmap>(std::move(bitmap));
    return image;
}
