/*
 * Keeps a list of segment buttons in step with an equal-width stack row, and one optional index as
 * the selection. Taps and code both set that index through the same setter, which repaints every
 * segment; only the tap path goes on to send valueChanged. Inserting a segment shifts the index
 * where needed, so the same segment stays selected.
 */
#include "Platform/UIKit/UISegmentedControl.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIStackView.h"

std::shared_ptr<UISegmentedControl> UISegmentedControl::make(std::vector<std::string> titles) {
    auto control = std::make_shared<UISegmentedControl>();
    control->row_ = std::make_shared<UIStackView>();
    control->row_->setAxis(UILayoutConstraintAxis::horizontal);
    control->row_->setDistribution(UIStackViewDistribution::fillEqually);
    control->row_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The row must be a subview before the constraints that tie it to the control's edges are
    // activated.
    control->addSubview(control->row_);
    NSLayoutConstraint::activate({
        control->row_->leadingAnchor().constraintEqualTo(control->leadingAnchor()),
        control->row_->trailingAnchor().constraintEqualTo(control->trailingAnchor()),
        control->row_->topAnchor().constraintEqualTo(control->topAnchor()),
        control->row_->bottomAnchor().constraintEqualTo(control->bottomAnchor()),
    });
    control->layer().cornerRadius = 8;
    control->layer().borderWidth = 1;
    control->layer().borderColor = UIColor::white(0.8);
    // Passing the current count as the index appends, which keeps the titles in order.
    for (auto& title : titles)
        control->insertSegment(std::move(title), control->numberOfSegments());
    return control;
}

// Relies on the row that make() creates, and on a shared pointer owning the control.
void UISegmentedControl::insertSegment(std::string title, std::size_t index) {
    veltra::checkOnMainThread();
    index = std::min(index, segments_.size());
    auto segment = std::make_shared<Segment>();
    segment->setTitle(std::move(title));
    segment->setCornerRadius(7);
    std::weak_ptr<UISegmentedControl> weak =
        std::static_pointer_cast<UISegmentedControl>(shared_from_this());
    // Weak as well, since a segment whose own handler held it strongly would never be freed.
    std::weak_ptr<Segment> weakSegment = segment;
    segment->addTarget(weak, "segmentTapped", UIControlEvent::touchUpInside,
                       [weak, weakSegment](UIControl&) {
                           auto control = weak.lock();
                           auto tapped = weakSegment.lock();
                           if (!control || !tapped)
                               return;
                           // The position is looked up at tap time, because later insertions can
                           // move a segment away from the index it was created with.
                           for (std::size_t i = 0; i < control->segments_.size(); ++i)
                               if (control->segments_[i] == tapped)
                                   control->tapSegment(i);
                       });
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), segment);
    row_->insertArrangedSubview(segment, index);
    // With segment 1 selected, inserting at 0 or 1 moves the selection to 2, while inserting at 2
    // leaves it at 1.
    if (selected_ && *selected_ >= index)
        selected_ = *selected_ + 1;
    showSelection();
}

std::optional<std::string> UISegmentedControl::titleForSegment(std::size_t index) const {
    veltra::checkOnMainThread();
    if (index >= segments_.size())
        return std::nullopt;
    return segments_[index]->title();
}

void UISegmentedControl::setSelectedSegmentIndex(std::optional<std::size_t> index) {
    veltra::checkOnMainThread();
    selected_ = index && *index < segments_.size() ? index : std::nullopt;
    showSelection();
}

void UISegmentedControl::tapSegment(std::size_t index) {
    veltra::checkOnMainThread();
    // A disabled control ignores taps, though setSelectedSegmentIndex still works on it from code.
    if (index >= segments_.size() || !isEnabled())
        return;
    // Selects before sending, so that handlers read the new index.
    setSelectedSegmentIndex(index);
    sendActions(UIControlEvent::valueChanged);
}

void UISegmentedControl::showSelection() {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        // An empty optional equals no index, so without a selection every segment is painted
        // unselected.
        const bool isSelected = selected_ == i;
        segments_[i]->setSelected(isSelected);
        segments_[i]->setBackgroundColor(isSelected ? std::optional(UIColor::whiteColor())
                                                    : std::nullopt);
        segments_[i]->setTitleColor(UIColor::blackColor());
    }
    setBackgroundColor(UIColor::white(0.94));
}
