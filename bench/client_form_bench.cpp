// A form of 500 text fields on the native form screen, built from the engine's widgets by the
// client's cell factory: the first rendering (every cell made, subscribed and laid out), and one
// keystroke (the typed value to the widget, its new state back to the field's cell, the cell laid
// out again), beside the same widget states delivered to subscribers that do nothing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "Orvane/WidgetModel/FieldStates.h"
#include "Orvane/WidgetModel/Widget.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TimeReporter.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

namespace view = orvane::view;
using form_test::FormEngine;

constexpr std::int64_t kFields = 500;

std::vector<std::int64_t> fieldNumbers() {
    std::vector<std::int64_t> numbers;
    for (std::int64_t number = 2; number < 2 + kFields; ++number)
        numbers.push_back(number);
    return numbers;
}

// The engine's form: a view of 500 text fields.
struct Form {
    Form() {
        const auto numbers = fieldNumbers();
        root = engine.makeWidget<view::ViewWidget>(
            engine.containerTree(1, engine.viewState(numbers), numbers));
        engine.drain();
    }
    FormEngine engine;
    std::shared_ptr<view::ViewWidget> root;
};

// The form screen in a window, the form's cells in its scroll view as the screen places them.
struct Screen {
    Screen() {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        ::addSubview(*screen->view(), scroll, {}, {}, Constraint::allEdges());
    }
    void render(const std::shared_ptr<view::Widget>& root, FormEngine& engine) {
        cell = screen->cellFactory()->createCell(root);
        ::addSubview(*scroll, cell, {}, {},
                     {Constraint::greaterThanOrEqual(NSLayoutAttribute::top),
                      Constraint::equal(NSLayoutAttribute::bottom),
                      Constraint::equal(NSLayoutAttribute::leading),
                      Constraint::equal(NSLayoutAttribute::trailing),
                      Constraint::equal(NSLayoutAttribute::width,
                                        anchorOf(*screen->view(), NSLayoutAttribute::width))});
        engine.drain();
        drainMainQueue();
        window->layoutIfNeeded();
    }
    void clear() {
        if (cell)
            cell->removeFromSuperview();
        cell.reset();
        drainMainQueue();
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<FormViewController> screen = FormViewController::make();
    std::shared_ptr<UIScrollView> scroll = UIScrollView::make();
    std::shared_ptr<FormCell> cell;
};

void BM_FirstRender(benchmark::State& state) {
    Form form;
    Screen screen;
    for (auto _ : state) {
        screen.render(form.root, form.engine);
        state.PauseTiming();
        screen.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_FirstRender)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every field's current state to a subscriber that does nothing, as many subscribers as cells.
void BM_StatesToNoOpSubscribers(benchmark::State& state) {
    Form form;
    std::size_t delivered = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<view::Subscriber>> subscribers;
        for (const auto& child : form.root->children())
            subscribers.push_back(
                child->onWidgetChanged([&delivered](const auto&) { ++delivered; }));
        form.engine.drain();
        drainMainQueue();
        state.PauseTiming();
        for (const auto& subscriber : subscribers)
            subscriber->cancel();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_StatesToNoOpSubscribers)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Keystroke(benchmark::State& state) {
    Form form;
    Screen screen;
    screen.render(form.root, form.engine);
    auto stack = std::static_pointer_cast<FormContainerCell>(screen.cell)->stackView();
    auto field = std::static_pointer_cast<FormTextFieldCell>(stack->arrangedSubviews()[kFields / 2])
                     ->textField();
    field->becomeFirstResponder();
    drainMainQueue();
    for (auto _ : state) {
        field->insertText("x");
        drainMainQueue();
        form.engine.drain();
        drainMainQueue();
        screen.window->layoutIfNeeded();
    }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same new value straight to the widget, its state to one subscriber that does nothing.
void BM_KeystrokeToNoOpSubscriber(benchmark::State& state) {
    Form form;
    auto field = std::static_pointer_cast<view::FieldWidget>(form.root->children()[kFields / 2]);
    std::size_t delivered = 0;
    auto subscriber = field->onWidgetChanged([&delivered](const auto&) { ++delivered; });
    form.engine.drain();
    std::string value;
    for (auto _ : state) {
        value += "x";
        field->setValue(value);
        drainMainQueue();
        form.engine.drain();
        drainMainQueue();
    }
    subscriber->cancel();
    benchmark::DoNotOptimize(delivered);
}
BENCHMARK(BM_KeystrokeToNoOpSubscriber)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    Bundle::registerBundle(
        Bundle::make(folder / ".." / "VeltraMobileClient" / "VeltraMobileClient.framework"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double render = reporter.seconds["BM_FirstRender"];
    const double states = reporter.seconds["BM_StatesToNoOpSubscribers"];
    const double keystroke = reporter.seconds["BM_Keystroke"];
    const double bare = reporter.seconds["BM_KeystrokeToNoOpSubscriber"];
    if (render > 0 && states > 0)
        std::printf(
            "%lld fields: first render %.1f ms, the states to no-op subscribers %.2f ms: %.0fx\n",
            static_cast<long long>(kFields), render * 1e3, states * 1e3, render / states);
    if (keystroke > 0 && bare > 0)
        std::printf(
            "one keystroke: %.0f us to the redrawn cell, %.1f us to a no-op subscriber: %.1fx\n",
            keystroke * 1e6, bare * 1e6, keystroke / bare);
    return 0;
}
