/*
 * Builds a group header around a given content view and, when a configuration is passed, lets a
 * tap collapse and expand the views it names; it also builds text rows whose font follows a
 * display style. The configuration's isCollapsed is the one record of the state: make() applies it
 * once without animation, and each later tap flips it, reapplies it in an animation and reports
 * it. The text row keeps its last content and sets text and font together whenever that content
 * changes.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/GroupHeaderView.h"

#include <numbers>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

constexpr CGFloat caretSide = 25;

}  // namespace

std::shared_ptr<GroupHeaderView> GroupHeaderView::make(const std::shared_ptr<UIView>& content,
                                                       std::optional<CollapsibleConfig> collapsible,
                                                       CGFloat horizontalMargin,
                                                       CGFloat verticalMargin) {
    auto header = std::make_shared<GroupHeaderView>();
    header->collapsibleConfig_ = std::move(collapsible);
    // The extra 26 points make room for the caret. With a margin of 16 the content starts at 42,
    // while the caret starts at 13 and, being 25 wide, ends at 38, which leaves a gap of 4.
    const CGFloat leading = (header->isCollapsible() ? 26 : 0) + horizontalMargin;
    ::addSubview(*header, content, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, leading),
                  Constraint::equal(NSLayoutAttribute::trailing, -horizontalMargin),
                  Constraint::equal(NSLayoutAttribute::top, verticalMargin),
                  Constraint::equal(NSLayoutAttribute::bottom)});
    if (!header->isCollapsible())
        return header;
    auto caret = UIImageView::make();
    caret->setImage(imageWithVeltraIcon(collapseIcon, {caretSide, caretSide},
                                        MobileTheme::current()->caseReview.textColor));
    ::addSubview(*header, caret, caretSide, caretSide,
                 {Constraint::equal(NSLayoutAttribute::leading, horizontalMargin - 3),
                  Constraint::equal(NSLayoutAttribute::top, verticalMargin)});
    // Stored before the state is applied, so that a group that starts collapsed also starts with
    // its caret turned.
    header->collapseView_ = caret;
    header->applyCollapsedState();
    // The header owns the recognizer and the recognizer owns this closure; a strong pointer here
    // would close a cycle and keep the header alive for good.
    std::weak_ptr<GroupHeaderView> weak = header;
    header->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& tap) {
            if (tap.state() != UIGestureRecognizerState::ended)
                return;
            if (auto shown = weak.lock())
                shown->toggleCollapsed();
        }));
    return header;
}

void GroupHeaderView::applyCollapsedState() {
    if (!collapsibleConfig_)
        return;
    const bool collapsed = collapsibleConfig_->isCollapsed;
    if (collapsibleConfig_->viewsToCollapse) {
        for (const auto& view : collapsibleConfig_->viewsToCollapse()) {
            // Alpha gives the animation something to fade; hidden also makes a stack view close
            // the gap, which alpha 0 alone would not do.
            view->setAlpha(collapsed ? 0 : 1);
            view->setHidden(collapsed);
        }
    }
    // A quarter turn counterclockwise makes the downward caret point right; the identity transform
    // turns it back.
    if (collapseView_)
        collapseView_->setTransform(collapsed ? CGAffineTransform::rotation(-std::numbers::pi / 2)
                                              : CGAffineTransform());
}

void GroupHeaderView::toggleCollapsed() {
    veltra::checkOnMainThread();
    if (collapsibleConfig_)
        collapsibleConfig_->isCollapsed = !collapsibleConfig_->isCollapsed;
    std::weak_ptr<GroupHeaderView> weak =
        std::static_pointer_cast<GroupHeaderView>(shared_from_this());
    UIView::animate(0.35, [weak] {
        if (auto header = weak.lock())
            header->applyCollapsedState();
    });
    // Reported right after the animation is requested, not at its end, with the new value: true
    // means the group has just collapsed.
    if (collapsibleConfig_ && collapsibleConfig_->collapsedDidChange)
        collapsibleConfig_->collapsedDidChange(collapsibleConfig_->isCollapsed);
}

std::shared_ptr<TextContentRow> TextContentRow::make() {
    auto row = std::make_shared<TextContentRow>();
    // Zero lifts the line limit, so long text wraps and, with all edges pinned, the row grows with
    // it.
    row->label_->setNumberOfLines(0);
    row->label_->setAdjustsFontForContentSizeCategory(true);
    ::addSubview(*row, row->label_, {}, {}, Constraint::allEdges());
    return row;
}

void TextContentRow::setContent(std::optional<Content> content) {
    veltra::checkOnMainThread();
    content_ = std::move(content);
    label_->setText(content_ ? content_->content : std::nullopt);
    // The defaults serve missing content, a missing style and paragraph alike. As the font is set
    // on every call, a row reused after a header style returns to regular 14.
    const char* face = "OpenSans-Regular";
    double size = 14;
    if (content_ && content_->renderingStyle) {
        switch (*content_->renderingStyle) {
            case TextContentDisplayStyle::primaryHeader:
                face = "OpenSans-Bold", size = 20;
                break;
            case TextContentDisplayStyle::secondaryHeader:
                face = "OpenSans-Semibold", size = 18;
                break;
            case TextContentDisplayStyle::tertiaryHeader:
                face = "OpenSans-Semibold", size = 16;
                break;
            case TextContentDisplayStyle::quaternaryHeader:
                face = "OpenSans-Semibold", size = 14;
                break;
            case TextContentDisplayStyle::paragraph:
                break;
        }
    }
    label_->setFont(skin_proxies::scaled(requiredFont(face, size)));
}
