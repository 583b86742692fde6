/*
 * Builds a list row from an icon, a title, an optional subtitle and a status tag. make() creates
 * the views and stacks but leaves the stacks unplaced; configure() fills the views, notes whether
 * there is a subtitle and calls arrange(), which takes the row apart and puts it together for one
 * of two variants. The tag shares a line with the subtitle when there is one, otherwise with the
 * title. apply() changes only fonts and colours, not the layout.
 */
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"

#include <any>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListCellSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListItemSource.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchBarTheme.h"

namespace {

std::shared_ptr<UIStackView> stack(UILayoutConstraintAxis axis, CGFloat spacing,
                                   UIStackViewDistribution distribution) {
    auto view = UIStackView::make();
    view->setAxis(axis);
    view->setSpacing(spacing);
    view->setDistribution(distribution);
    // Without this, constraints made from the view's frame would compete with those arrange()
    // activates.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

std::shared_ptr<UIFont> fontOf(const TextAttributes& attributes) {
    const auto found = attributes.find(NSFontAttributeName);
    if (found == attributes.end())
        return nullptr;
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // such an attribute counts as absent. The type has to match exactly, here a shared_ptr to a
    // non-const UIFont.
    const auto* font = std::any_cast<std::shared_ptr<UIFont>>(&found->second);
    return font ? *font : nullptr;
}

std::optional<UIColor> colorOf(const TextAttributes& attributes) {
    const auto found = attributes.find(NSForegroundColorAttributeName);
    if (found == attributes.end())
        return std::nullopt;
    const auto* color = std::any_cast<UIColor>(&found->second);
    return color ? std::optional<UIColor>(*color) : std::nullopt;
}

// An attribute the style lacks is passed on as null or nullopt, so the label does not keep the
// font or colour of an earlier style.
void styleLabel(UILabel& label, const VKTSkinStyle& style) {
    label.setFont(fontOf(style.textAttributes));
    label.setTextColor(colorOf(style.textAttributes));
}

// Searches the whole tree below the view by address; the view itself does not count as within.
bool isWithinListCell(const void* item, const UIView& view) {
    for (const auto& subview : view.subviews()) {
        if (subview.get() == item || isWithinListCell(item, *subview))
            return true;
    }
    return false;
}

// Ends the constraints that place the view (among others, or its own size), keeping those
// between it and its own subviews: a tag's padding around its label outlives a new arrangement.
void detach(UIView& view) {
    std::vector<std::shared_ptr<NSLayoutConstraint>> placing;
    for (const auto& constraint : NSLayoutConstraint::constraintsOf(&view)) {
        const void* first = constraint->firstItem();
        const void* second = constraint->secondItem();
        // The item at the constraint's other end. It is null for a constant size and the view
        // itself for a ratio of its own sides, and both kinds are ended: the icon's 32-point
        // height and square ratio are activated anew by each arrange() and would otherwise pile
        // up.
        const void* other = first == &view ? second : first;
        if (other && other != &view && isWithinListCell(other, view))
            continue;
        placing.push_back(constraint);
    }
    NSLayoutConstraint::deactivate(placing);
    if (view.superview())
        view.removeFromSuperview();
}

}  // namespace

std::shared_ptr<DefaultListCellView> DefaultListCellView::make(std::string reuseIdentifier) {
    auto cell = std::make_shared<DefaultListCellView>(std::move(reuseIdentifier));
    cell->addSubview(cell->contentView());
    cell->iconView_ = UIImageView::make();
    cell->iconView_->setAccessibilityIdentifier("list_cell_image_view");
    cell->iconView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    cell->titleLabel_->setAccessibilityIdentifier("list_cell_title_label");
    cell->titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The tag hugs its text at 750 against 250 here, so spare height goes to the title before it
    // stretches the tag.
    cell->titleLabel_->setContentHuggingPriority(250, UILayoutConstraintAxis::vertical);
    cell->descriptionLabel_->setAccessibilityIdentifier("list_cell_subtitle_label");
    cell->descriptionLabel_->setNumberOfLines(3);
    // A low resistance lets a long subtitle give way first when width is short, wrapping to at
    // most three lines.
    cell->descriptionLabel_->setContentCompressionResistancePriority(
        250, UILayoutConstraintAxis::horizontal);
    cell->tagView_ = TagView::make(false);
    cell->tagView_->setAccessibilityIdentifier("list_cell_tag_view");
    cell->tagView_->setContentHuggingPriority(750, UILayoutConstraintAxis::horizontal);
    cell->tagView_->setContentHuggingPriority(750, UILayoutConstraintAxis::vertical);
    cell->mainStackView_ =
        stack(UILayoutConstraintAxis::horizontal, 12, UIStackViewDistribution::fillProportionally);
    cell->mainStackView_->setAlignment(UIStackViewAlignment::center);
    cell->textStackView_ =
        stack(UILayoutConstraintAxis::vertical, 4, UIStackViewDistribution::equalSpacing);
    cell->primaryStackView_ =
        stack(UILayoutConstraintAxis::horizontal, 4, UIStackViewDistribution::equalSpacing);
    cell->secondaryStackView_ =
        stack(UILayoutConstraintAxis::horizontal, 4, UIStackViewDistribution::equalSpacing);
    // The labels are in the row from the start, so the theme styles them before any content.
    cell->contentView()->addSubview(cell->titleLabel_);
    cell->contentView()->addSubview(cell->descriptionLabel_);
    return cell;
}

// Null content marks the row as having no data and hides the icon, without a new arrangement.
void DefaultListCellView::configure(const ListItemContent* content) {
    if (!content) {
        hasData_ = false;
        iconView_->setHidden(true);
        return;
    }
    titleLabel_->setText(content->title);
    if (content->attributedSubtitle)
        descriptionLabel_->setAttributedText(content->attributedSubtitle);
    else
        descriptionLabel_->setText(content->subtitle);
    const auto& image = content->image;
    iconView_->setImage(image);
    // An image with no area is treated like a missing one. A hidden arranged view takes no room in
    // a stack, so the texts move to the leading edge.
    iconView_->setHidden(!image || image->size().width <= 0 || image->size().height <= 0);
    tagView_->setHidden(!content->status || content->status->empty());
    tagView_->setText(content->status);
    hasData_ = true;
    // Has to be settled before arrange(), which picks the variant by it. An attributed subtitle
    // decides alone when present: if its string is empty, the row takes the title-only form even
    // beside a plain subtitle.
    hasSubtitle_ = content->attributedSubtitle ? !content->attributedSubtitle->string().empty()
                                               : content->subtitle && !content->subtitle->empty();
    arrange();
}

void DefaultListCellView::arrange() {
    // A reused row may change variant: every view leaves its old place first.
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{
             titleLabel_, descriptionLabel_, tagView_, primaryStackView_, secondaryStackView_,
             iconView_, textStackView_})
        detach(*view);
    // Comes last, when the inner views have left. Only the stacks of the chosen variant are added
    // again below, so the other one stays out of the row.
    detach(*mainStackView_);
    const auto& content = contentView();
    content->addSubview(mainStackView_);
    // Bottom and trailing offsets are negative because they point inwards: a content view 375 wide
    // leaves 335 for the stack.
    NSLayoutConstraint::activate({
        mainStackView_->topAnchor().constraintEqualTo(content->topAnchor(), 16),
        mainStackView_->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -16),
        mainStackView_->leadingAnchor().constraintEqualTo(content->leadingAnchor(), 20),
        mainStackView_->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -20),
    });
    mainStackView_->addArrangedSubview(iconView_);
    NSLayoutConstraint::activate({
        iconView_->widthAnchor().constraintEqualTo(iconView_->heightAnchor()),
        iconView_->heightAnchor().constraintEqualToConstant(32),
    });
    mainStackView_->addArrangedSubview(textStackView_);
    NSLayoutConstraint::activate(
        {textStackView_->widthAnchor().constraintLessThanOrEqualTo(content->widthAnchor())});
    // The line that ends with the tag. Both variants fill their own line first, so that the tag is
    // added after the label.
    const auto& row = hasSubtitle_ ? secondaryStackView_ : primaryStackView_;
    if (hasSubtitle_) {
        textStackView_->addArrangedSubview(titleLabel_);
        textStackView_->addArrangedSubview(secondaryStackView_);
        // In a horizontal stack trailing means bottom, so the tag lines up with the last line of a
        // longer subtitle.
        secondaryStackView_->setAlignment(UIStackViewAlignment::trailing);
        secondaryStackView_->addArrangedSubview(descriptionLabel_);
    } else {
        textStackView_->addArrangedSubview(primaryStackView_);
        primaryStackView_->addArrangedSubview(titleLabel_);
    }
    row->addArrangedSubview(tagView_);
    // These tie views in different stacks, so they can be activated only now that all of them
    // share an ancestor; detach() ends them again before the next arrangement.
    NSLayoutConstraint::activate({
        row->leadingAnchor().constraintEqualTo(textStackView_->leadingAnchor()),
        row->trailingAnchor().constraintEqualTo(textStackView_->trailingAnchor()),
        tagView_->trailingAnchor().constraintEqualTo(textStackView_->trailingAnchor()),
        // The tag never takes more than 30 % of the row.
        std::make_shared<NSLayoutConstraint>(tagView_->widthAnchor(),
                                             NSLayoutRelation::lessThanOrEqual,
                                             content->widthAnchor(), 0, 0.3),
    });
}

// A part the skin leaves out keeps its present look. The tag takes its background from the style
// itself, and its text colour and font from the text attributes.
void DefaultListCellView::apply(const ListCellSkin& skin) {
    if (skin.title)
        styleLabel(*titleLabel_, skin.title->label);
    if (skin.subtitle)
        styleLabel(*descriptionLabel_, skin.subtitle->label);
    if (skin.status) {
        const auto& style = skin.status->defaultStyle;
        tagView_->setBackgroundColor(style.backgroundColor);
        tagView_->setTextColor(colorOf(style.textAttributes));
        tagView_->setFont(fontOf(style.textAttributes));
    }
}
