#include "VeltraMobileClient/VeltraMobileClient/UI/InsetLabel.h"

#include "Platform/Foundation/MainThread.h"

#include <algorithm>
#include <cmath>

CGRect InsetLabel::textRect(CGRect rect) const {
    veltra::checkOnMainThread();
    return CGRect::make(rect.origin.x + leftInset, rect.origin.y + topInset,
                        rect.size.width - (leftInset + rightInset),
                        rect.size.height - (topInset + bottomInset));
}

CGFloat InsetLabel::measuringWidth() const {
    veltra::checkOnMainThread();
    // Insets wider than the label leave no room; nothing is then wrapped at a negative width.
    return std::max<CGFloat>(0, frame().size.width - leftInset - rightInset);
}

CGSize InsetLabel::intrinsicContentSize() {
    veltra::checkOnMainThread();
    const CGFloat width = UILabel::intrinsicContentSize().width;
    const CGFloat vertical = topInset + bottomInset;
    if (!text() || text()->empty())
        return {width, vertical};
    const CGFloat wrap = measuringWidth();
    // With no room left the text is measured on one line, as a label of zero width would be.
    const CGSize text = textBoundingSize(*this->text(), *font(), wrap > 0 ? wrap : 0);
    return {width, std::ceil(text.height) + vertical};
}
