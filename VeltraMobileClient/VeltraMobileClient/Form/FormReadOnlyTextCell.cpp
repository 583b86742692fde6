/*
 * Builds a static text row in a single call: the row ties its visibility to the widget, puts the
 * widget's text into a label, and picks the label's font and colour by display style. The text and
 * the theme are read only here, so a later change of either leaves a finished row as it is.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormReadOnlyTextCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/WidgetVisibility.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"

std::shared_ptr<ReadOnlyTextCell> ReadOnlyTextCell::make(
    const std::shared_ptr<orvane::view::TextContentWidget>& widget) {
    veltra::checkOnMainThread();
    auto cell = std::make_shared<ReadOnlyTextCell>();
    cell->widget_ = widget;
    cell->label_ = UILabel::make();
    cell->setDisposable(bindVisibility(*widget, cell));
    auto& label = *cell->label_;
    // Zero lifts UIKit's line limit, so long text wraps and the top and bottom constraints make
    // the row grow with it.
    label.setNumberOfLines(0);
    label.setAdjustsFontForContentSizeCategory(true);
    label.setText(widget->state()->content);
    cell->style_ = textContentDisplayStyle(*widget);
    const auto& form = MobileTheme::current()->form;
    // There is no default branch: a new style needs its own case, or the label keeps its initial
    // font.
    switch (cell->style_) {
        case TextContentDisplayStyle::primaryHeader:
            label.setFont(skin_proxies::scaled(form.primaryHeaderStaticTextFont));
            break;
        case TextContentDisplayStyle::secondaryHeader:
            label.setFont(skin_proxies::scaled(form.secondaryHeaderStaticTextFont));
            break;
        case TextContentDisplayStyle::tertiaryHeader:
            label.setFont(skin_proxies::scaled(form.tertiaryHeaderStaticTextFont));
            break;
        case TextContentDisplayStyle::quaternaryHeader:
            label.setFont(skin_proxies::scaled(form.quaternaryHeaderStaticTextFont));
            break;
        case TextContentDisplayStyle::paragraph:
            label.setFont(skin_proxies::scaled(form.paragraphStaticTextFont));
            break;
    }
    // The four header styles share one colour and differ only in font; a new style would get the
    // header colour too.
    label.setTextColor(cell->style_ == TextContentDisplayStyle::paragraph
                           ? form.staticParagraphColor
                           : form.staticHeaderColor);
    ::addSubview(*cell, cell->label_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top, 8),
                  Constraint::equal(NSLayoutAttribute::bottom, -8)});
    return cell;
}
