#pragma once
// A row that follows its widget's visibility: hidden at once while the widget's state is not
// visible, then shown and hidden inside a 0.15 s animation as the state changes. Main thread only.

#include <memory>

class UIView;
namespace orvane::view {
class Subscriber;
class Widget;
class WidgetState;
}  // namespace orvane::view

// Nothing for a widget whose state has no visibility; the handle ends the binding (rows keep it
// and cancel it when they go). The row is held weakly.
std::shared_ptr<orvane::view::Subscriber> bindVisibility(orvane::view::Widget& widget,
                                                         const std::shared_ptr<UIView>& row);

// The two steps of that binding, for a row whose own subscription to the widget also carries
// the visibility: the row takes the widget's current visibility (false, and nothing done, when
// its state has none), then each delivered state's.
bool takeVisibility(const orvane::view::Widget& widget, UIView& row);
void animateVisibility(const orvane::view::WidgetState& state, const std::shared_ptr<UIView>& row);
