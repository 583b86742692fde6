#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextValueView.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

RichTextValueView::RichTextValueView()
    : richTextView_(RichTextView::make(RichTextView::Mode::viewer, {})) {}

std::shared_ptr<RichTextValueView> RichTextValueView::make(
    Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate) {
    veltra::checkOnMainThread();
    auto view = std::make_shared<RichTextValueView>();
    view->layoutDelegate_ = std::move(layoutDelegate);
    auto& rich = *view->richTextView_;
    rich.webView()->scrollView()->setScrollEnabled(false);
    view->height_ = rich.heightAnchor().constraintEqualToConstant(10);
    ::addSubview(*view, view->richTextView_, {}, {}, Constraint::allEdges(), {view->height_});
    if (config.changeSources && config.changeSources->valueChangedSource) {
        std::weak_ptr<RichTextValueView> weak = view;
        config.changeSources->valueChangedSource->subscribeForPropertyChange(
            [weak](const std::string& value) {
                if (auto shown = weak.lock())
                    shown->setValue(value);
            });
    }
    if (config.withBorder) {
        const auto& list = MobileTheme::current()->recordList;
        view->layer().borderColor = list.borderColor;
        view->layer().borderWidth = list.borderWidth;
        view->layer().cornerRadius = list.borderCornerRadius;
    }
    std::weak_ptr<RichTextValueView> weak = view;
    view->heightObservation_ = rich.webView()->scrollView()->observeContentSize([weak] {
        if (auto shown = weak.lock())
            shown->contentHeightDidChange();
    });
    view->setValue(config.text);
    return view;
}

void RichTextValueView::setValue(std::string value) {
    veltra::checkOnMainThread();
    richTextView_->setValue(std::move(value));
}

void RichTextValueView::contentHeightDidChange() {
    veltra::checkOnMainThread();
    const CGFloat height = richTextView_->webView()->scrollView()->contentSize().height;
    if (height == height_->constant())
        return;
    height_->setConstant(height);
    if (auto delegate = layoutDelegate_.lock())
        delegate->performLayoutUpdate([] {});
}

void RichTextValueView::clearSelection() {
    veltra::checkOnMainThread();
    richTextView_->webView()->resignFirstResponder();
}
