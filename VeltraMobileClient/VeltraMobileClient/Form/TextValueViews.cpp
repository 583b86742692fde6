#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

// A tap recognizer that runs `action` on the view once a tap ended.
template <class View>
std::shared_ptr<UITapGestureRecognizer> tapCalling(const std::shared_ptr<View>& view,
                                                   void (View::*action)()) {
    std::weak_ptr<View> weak = view;
    auto recognizer =
        std::make_shared<UITapGestureRecognizer>([weak, action](UIGestureRecognizer& tap) {
            if (tap.state() != UIGestureRecognizerState::ended)
                return;
            if (auto target = weak.lock())
                (target.get()->*action)();
        });
    recognizer->setCancelsTouchesInView(false);
    return recognizer;
}

}  // namespace

TextValueView::TextValueView() {
    veltra::checkOnMainThread();
    setAdjustsFontForContentSizeCategory(true);
    setEditable(false);
    setSelectable(true);
    setTextContainerInset({});
    setLineFragmentPadding(0);
    setScrollEnabled(false);
    setContentOffset({});
    setBackgroundColor(std::nullopt);
    setTextColor(MobileTheme::current()->caseReview.textColor);
}

std::shared_ptr<TextValueView> TextValueView::make(Config config) {
    auto view = std::make_shared<TextValueView>();
    view->suffix_ = config.suffix;
    if (config.changeSources && config.changeSources->valueChangedSource) {
        std::weak_ptr<TextValueView> weak = view;
        config.changeSources->valueChangedSource->subscribeForPropertyChange(
            [weak](const std::string& value) {
                if (auto shown = weak.lock())
                    shown->setValue(value);
            });
    }
    view->setValue(config.text);
    return view;
}

void TextValueView::setValue(const std::optional<std::string>& value) {
    veltra::checkOnMainThread();
    if (!value) {
        setText(emptyValuePlaceholder);
        return;
    }
    const std::string shown = *value + suffix_.value_or("");
    setText(shown.empty() ? std::string(emptyValuePlaceholder) : shown);
}

void TextValueView::updateAttributedText() {
    veltra::checkOnMainThread();
    const std::string current = text();
    if (!linkRange_) {
        setText(current.empty() ? std::string(emptyValuePlaceholder) : current);
    } else {
        NSAttributedString shown(current);
        if (textColor())
            shown.addAttribute(NSForegroundColorAttributeName, *textColor(),
                               {0, utf16Length(current)});
        shown.addAttribute(NSForegroundColorAttributeName,
                           MobileTheme::current()->caseReview.linkColor, *linkRange_);
        setAttributedText(std::move(shown));
    }
    setSelectable(!text().empty());
}

bool TextValueView::canPerformAction(std::string_view action) const {
    veltra::checkOnMainThread();
    return action == "selectAll:" || UITextView::canPerformAction(action);
}

std::shared_ptr<LinkValueView> LinkValueView::make(Config config) {
    auto view = std::make_shared<LinkValueView>(std::move(config));
    // Placed once the view is owned: adding a subview reaches the view's own shared pointer.
    ::addSubview(*view, view->valueView_, {}, {}, Constraint::allEdges());
    view->refresh();
    view->linkRecognizer_ = tapCalling(view, &LinkValueView::linkTapped);
    view->valueView_->addGestureRecognizer(view->linkRecognizer_);
    if (view->config_.changeSources && view->config_.changeSources->valueChangedSource) {
        std::weak_ptr<LinkValueView> weak = view;
        view->config_.changeSources->valueChangedSource->subscribeForPropertyChange(
            [weak](const std::string&) {
                if (auto shown = weak.lock())
                    shown->refresh();
            });
    }
    return view;
}

LinkValueView::LinkValueView(Config config)
    : config_(std::move(config)),
      valueView_(TextValueView::make({config_.getDisplayText(), std::nullopt, std::nullopt})) {}

void LinkValueView::refresh() {
    veltra::checkOnMainThread();
    linkHandler_ = config_.createLinkHandler ? config_.createLinkHandler() : nullptr;
    const std::string text = config_.getDisplayText();
    if (!text.empty() && linkHandler_)
        valueView_->setLinkRange(NSRange{0, utf16Length(text)});
    else
        valueView_->setLinkRange(std::nullopt);
    if (linkRecognizer_)
        linkRecognizer_->setEnabled(true);
    valueView_->setText(text);
    valueView_->updateAttributedText();
}

void LinkValueView::linkTapped() {
    veltra::checkOnMainThread();
    if (linkHandler_) {
        // A copy: the handler may refresh the view.
        auto handler = linkHandler_;
        handler();
    }
}

std::shared_ptr<UserValueView> UserValueView::make(Config config) {
    auto view = std::make_shared<UserValueView>(std::move(config));
    // Placed once the view is owned, as LinkValueView's.
    ::addSubview(*view, view->valueView_, {}, {}, Constraint::allEdges());
    view->linkRecognizer_ = tapCalling(view, &UserValueView::linkTapped);
    view->valueView_->addGestureRecognizer(view->linkRecognizer_);
    view->update(view->config_.userName);
    if (view->config_.userChangedSource) {
        std::weak_ptr<UserValueView> weak = view;
        view->config_.userChangedSource->subscribeForPropertyChange(
            [weak](const std::string& name) {
                if (auto shown = weak.lock())
                    shown->update(name);
            });
    }
    return view;
}

UserValueView::UserValueView(Config config)
    : config_(std::move(config)),
      valueView_(TextValueView::make({config_.userName, std::nullopt, std::nullopt})) {}

void UserValueView::update(const std::string& userName) {
    veltra::checkOnMainThread();
    std::string text = userName.empty() ? std::string(emptyValuePlaceholder) : userName;
    if (config_.dateTime)
        text += separator + (config_.dateTime->empty() ? std::string(emptyValuePlaceholder)
                                                       : *config_.dateTime);
    if (!userName.empty())
        valueView_->setLinkRange(NSRange{0, utf16Length(userName)});
    else
        valueView_->setLinkRange(std::nullopt);
    if (linkRecognizer_)
        linkRecognizer_->setEnabled(!userName.empty());
    valueView_->setText(text);
    valueView_->updateAttributedText();
}

void UserValueView::linkTapped() {
    veltra::checkOnMainThread();
    if (config_.linkHandler)
        config_.linkHandler();
}

std::shared_ptr<CheckboxValueView> CheckboxValueView::make(Config config) {
    auto view = std::make_shared<CheckboxValueView>(std::move(config));
    if (view->config_.name.empty())
        return view;
    ::addSubview(
        *view, view->iconView_, 20, 20,
        {Constraint::equal(NSLayoutAttribute::leading), Constraint::equal(NSLayoutAttribute::top),
         Constraint::equal(NSLayoutAttribute::bottom)});
    view->valueView_->setMaximumNumberOfLines(1);
    ::addSubview(*view, view->valueView_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*view->iconView_, NSLayoutAttribute::trailing), 8),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    view->update(view->config_.boolValue);
    if (view->config_.changeSources && view->config_.changeSources->valueChangedSource) {
        std::weak_ptr<CheckboxValueView> weak = view;
        view->config_.changeSources->valueChangedSource->subscribeForPropertyChange(
            [weak](const std::string& value) {
                if (auto shown = weak.lock())
                    shown->update(value == "true");
            });
    }
    return view;
}

CheckboxValueView::CheckboxValueView(Config config)
    : config_(std::move(config)),
      iconView_(UIImageView::make()),
      valueView_(TextValueView::make({"", std::nullopt, std::nullopt})) {}

void CheckboxValueView::update(bool checked) {
    veltra::checkOnMainThread();
    auto image = UIImage::named(checked ? "icon_check" : "icon_close", clientBundle());
    iconView_->setImage(image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate)
                              : nullptr);
    iconView_->setTintColor(MobileTheme::current()->caseReview.textColor);
    valueView_->setText(config_.getValueLabel ? config_.getValueLabel() : std::string());
}
