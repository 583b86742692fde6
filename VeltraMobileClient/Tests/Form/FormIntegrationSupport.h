#pragma once
// The real engine behind the native layout, against the local case API server whose review
// assignment shows a form fixture: the layout lies in a key window, a created case opens its form
// in the shared drawer, and the form screen's cells can be walked and described.

#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"

class FormCell;

namespace form_test {

// Registers the client's resources before the fixture's members are made.
struct WithClientResources {
    WithClientResources();
};

class FormScreenFixture : public VeltraTest, private WithClientResources {
  protected:
    explicit FormScreenFixture(const std::string& formFixture = "form_all_kinds.json");
    ~FormScreenFixture() override;

    // Builds the engine and the layout and waits for the channel's tabs; false when they never
    // came. `moreSettings` are further members of the configuration ("\"offline\": {...}").
    bool start(const std::string& moreSettings = {});
    // Creates the case whose review is the form.
    void createCase();
    // The form screen in the shared drawer, once it shows a form; null when none came.
    std::shared_ptr<FormViewController> openForm();
    // The form screen the drawer shows now; null when it shows none.
    static std::shared_ptr<FormViewController> shownForm();

    // Released to cut the connection: requests are then refused.
    std::unique_ptr<LocalServer> server = std::make_unique<LocalServer>();
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    std::shared_ptr<OrvaneLayoutPresenter> presenter;
    std::shared_ptr<TabBarOrvaneLayout> layout;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
};

// The cells under `view`, depth first, the view itself included.
std::vector<std::shared_ptr<FormCell>> cellsUnder(const std::shared_ptr<UIView>& view);
// One line per cell: its kind, its field's label and what the cell shows of the value, indented
// by depth.
std::string describeCells(const std::shared_ptr<UIView>& root);
// The cell of the field labelled `label`; null when there is none.
template <class Cell>
std::shared_ptr<Cell> cellLabelled(const std::shared_ptr<UIView>& root, const std::string& label);
std::shared_ptr<FormCell> cellLabelledAny(const std::shared_ptr<UIView>& root,
                                          const std::string& label);

template <class Cell>
std::shared_ptr<Cell> cellLabelled(const std::shared_ptr<UIView>& root, const std::string& label) {
    return std::dynamic_pointer_cast<Cell>(cellLabelledAny(root, label));
}

}  // namespace form_test
