#pragma once
// A row that follows its widget's visibility: hidden at once while the widget's state is not
// visible, then shown and hidden inside a 0.15 s animation as the state changes. Main thread only.

#include <memory>

class UIView;
namespace orvane::view {
class Subscriber;
class Widget;
}  // namespace orvane::view

// Nothing for a widget whose state has no visibility; the handle ends the binding (rows keep it
// and cancel it when they go). The row is held weakly.
std::shared_ptr<orvane::view::Subscriber> bindVisibility(orvane::view::Widget& widget,
                                                         const std::shared_ptr<UIView>& row);
