#pragma once
// Makes the cell of a widget of the form: the form screen owns one factory, and container cells
// ask it for the cells of their children, so a whole form is built recursively through it.

#include <memory>

class FormCell;
namespace orvane::view {
class Widget;
}
using OrvaneWidget = orvane::view::Widget;

class FormCellFactory {
  public:
    virtual ~FormCellFactory() = default;
    // A prepared cell, linked to the factory's form screen, which must still exist.
    virtual std::shared_ptr<FormCell> makeCell(const std::shared_ptr<OrvaneWidget>& widget) = 0;
};
