// A form of text fields on the native form screen, built from the engine's widgets by the
// client's cell factory: the first rendering (every cell made, subscribed and laid out) of 100 and
// 500 fields, and one keystroke (the typed value to the widget, its new state back to the field's
// cell, the window laid out again) in forms of 50 and 500 fields, beside the same widget states
// delivered to subscribers that do nothing. Prints the ratios the goals name: a first rendering
// within 10x the bare delivery and growing at most 6x from 100 to 500 fields, a keystroke within
// 2 ms and the same within 20 % for 50 and 500 fields.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UIWindow.h"
#include "SideBySide.h"
#include "TestSupport/PumpMainQueue.h"
#include "TimeReporter.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

namespace view = orvane::view;
using form_test::FormEngine;

std::vector<std::int64_t> fieldNumbers(std::int64_t fields) {
    std::vector<std::int64_t> numbers;
    for (std::int64_t number = 2; number < 2 + fields; ++number)
        numbers.push_back(number);
    return numbers;
}

// The engine's form: a view of `fields` text fields.
struct Form {
    explicit Form(std::int64_t fields) {
        const auto numbers = fieldNumbers(fields);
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
    // The closed form's subscriptions end on the engine's queue and its constraints leave at the
    // window's next layout: both run here, not in the next round's render.
    void clear(FormEngine& engine) {
        if (cell)
            cell->removeFromSuperview();
        cell.reset();
        drainMainQueue();
        engine.drain();
        drainMainQueue();
        window->layoutIfNeeded();
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<FormViewController> screen = FormViewController::make();
    std::shared_ptr<UIScrollView> scroll = UIScrollView::make();
    std::shared_ptr<FormCell> cell;
};

void BM_FirstRender(benchmark::State& state, std::int64_t fields) {
    Form form(fields);
    Screen screen;
    for (auto _ : state) {
        SIDEBYSIDE_TOGGLE_COLLECT;
        screen.render(form.root, form.engine);
        SIDEBYSIDE_TOGGLE_COLLECT;
        state.PauseTiming();
        screen.clear(form.engine);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fields);
}
BENCHMARK_CAPTURE(BM_FirstRender, 100, 100)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_FirstRender, 500, 500)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every field's current state to a subscriber that does nothing, as many subscribers as cells.
void BM_StatesToNoOpSubscribers(benchmark::State& state, std::int64_t fields) {
    Form form(fields);
    std::size_t delivered = 0;
    for (auto _ : state) {
        SIDEBYSIDE_TOGGLE_COLLECT;
        std::vector<std::shared_ptr<view::Subscriber>> subscribers;
        for (const auto& child : form.root->children())
            subscribers.push_back(
                child->onWidgetChanged([&delivered](const auto&) { ++delivered; }));
        form.engine.drain();
        drainMainQueue();
        SIDEBYSIDE_TOGGLE_COLLECT;
        state.PauseTiming();
        for (const auto& subscriber : subscribers)
            subscriber->cancel();
        // As the screen's clear: the ended subscriptions unwind before the next round.
        form.engine.drain();
        drainMainQueue();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(state.iterations() * fields);
}
BENCHMARK_CAPTURE(BM_StatesToNoOpSubscribers, 500, 500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_Keystroke(benchmark::State& state, std::int64_t fields) {
    Form form(fields);
    Screen screen;
    screen.render(form.root, form.engine);
    auto stack = std::static_pointer_cast<FormContainerCell>(screen.cell)->stackView();
    auto field = std::static_pointer_cast<FormTextFieldCell>(
                     stack->arrangedSubviews()[static_cast<std::size_t>(fields / 2)])
                     ->textField();
    field->becomeFirstResponder();
    drainMainQueue();
    // Each form types its own letter: no text measured for another run is measured again.
    const std::string letter(1, fields < 100 ? 'x' : 'y');
    for (auto _ : state) {
        SIDEBYSIDE_TOGGLE_COLLECT;
        field->insertText(letter);
        drainMainQueue();
        form.engine.drain();
        drainMainQueue();
        screen.window->layoutIfNeeded();
        SIDEBYSIDE_TOGGLE_COLLECT;
    }
}
BENCHMARK_CAPTURE(BM_Keystroke, 50, 50)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_Keystroke, 500, 500)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same new value straight to the widget, its state to one subscriber that does nothing.
void BM_KeystrokeToNoOpSubscriber(benchmark::State& state, std::int64_t fields) {
    Form form(fields);
    auto field = std::static_pointer_cast<view::FieldWidget>(
        form.root->children()[static_cast<std::size_t>(fields / 2)]);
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
BENCHMARK_CAPTURE(BM_KeystrokeToNoOpSubscriber, 500, 500)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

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
    const auto seconds = [&](const char* name) { return reporter.seconds[name]; };
    const double render = seconds("BM_FirstRender/500");
    const double render100 = seconds("BM_FirstRender/100");
    const double states = seconds("BM_StatesToNoOpSubscribers/500");
    const double keystroke = seconds("BM_Keystroke/500");
    const double keystroke50 = seconds("BM_Keystroke/50");
    const double bare = seconds("BM_KeystrokeToNoOpSubscriber/500");
    if (render > 0 && states > 0)
        std::printf(
            "500 fields: first render %.1f ms, the states to no-op subscribers %.2f ms: %.1fx "
            "(goal: at most 300 ms and 10x)\n",
            render * 1e3, states * 1e3, render / states);
    if (render > 0 && render100 > 0)
        std::printf("first render of 500 fields against 100 (%.1f ms): %.2fx (goal: at most 6x)\n",
                    render100 * 1e3, render / render100);
    if (keystroke > 0 && bare > 0)
        std::printf(
            "one keystroke in 500 fields: %.0f us to the laid-out window, %.1f us to a no-op "
            "subscriber: %.1fx (goal: at most 2 ms)\n",
            keystroke * 1e6, bare * 1e6, keystroke / bare);
    if (keystroke > 0 && keystroke50 > 0)
        std::printf(
            "one keystroke in 500 fields against 50 (%.0f us): %.2fx (goal: within 20 %%)\n",
            keystroke50 * 1e6, keystroke / keystroke50);
    return 0;
}
