#pragma once
// Makes the form's cells for one form screen, which it holds weakly: the form screen asks it for
// the cell of its root widget and container cells for the cells of their children, so a whole
// form is built recursively through it. Which widget, in which state, gets which cell is decided
// by two ordered tables, the first matching row winning; the choice is made once per widget.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FormCell;
class FormViewController;
namespace orvane::view {
class Widget;
}

class FormCellFactory : public std::enable_shared_from_this<FormCellFactory> {
  public:
    static std::shared_ptr<FormCellFactory> make(std::weak_ptr<FormViewController> screen) {
        return std::shared_ptr<FormCellFactory>(new FormCellFactory(std::move(screen)));
    }

    // A prepared cell, linked to the factory's form screen; stops the process when the screen is
    // gone.
    std::shared_ptr<FormCell> createCell(const std::shared_ptr<orvane::view::Widget>& widget);
    // The cell chosen for the widget, not yet prepared.
    virtual ~FormCellFactory() = default;
    virtual std::shared_ptr<FormCell> makeCell(const std::shared_ptr<orvane::view::Widget>& widget);
    virtual std::shared_ptr<FormCell> makeFieldCell(
        const std::shared_ptr<orvane::view::Widget>& widget);

    std::shared_ptr<FormViewController> formViewController() const { return screen_.lock(); }

    // One row of a table: the widgets it takes and the cell it makes.
    struct Row {
        std::string name;
        std::function<bool(const orvane::view::Widget&)> matches;
        std::function<std::shared_ptr<FormCell>(FormCellFactory&,
                                                const std::shared_ptr<orvane::view::Widget>&)>
            make;
    };
    // The tables, in order.
    static const std::vector<Row>& cellRows();
    static const std::vector<Row>& fieldCellRows();
    // The name of the row that takes the widget ("FormValueListCell", ...).
    static std::string chosenRow(const orvane::view::Widget& widget);

  protected:
    explicit FormCellFactory(std::weak_ptr<FormViewController> screen)
        : screen_(std::move(screen)) {}

  private:
    void requireScreen() const;

    std::weak_ptr<FormViewController> screen_;
};
