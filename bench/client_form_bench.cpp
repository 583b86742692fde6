// A form of text fields on the native form screen, built from the engine's widgets by the
// client's cell factory: the first rendering (every cell made, subscribed and laid out) of 100 and
// 500 fields, and one keystroke (the typed value to the widget, its new state back to the field's
// cell, the window laid out again) in forms of 50 and 500 fields, beside the same widget states
// delivered to subscribers that do nothing; and the first picture (the rendering, then the window
// drawn and encoded as PNG) beside the same views drawn and encoded by hand with Cairo and Pango.
// Repetitions interleaved. Prints the goals: a first rendering within 300 ms and 10x the bare
// delivery, growing at most 8.5x from 100 to 500 fields; the first picture within 300 ms, its
// drawing and encoding within 1.5x the same by hand; a keystroke within 2 ms and the same within
// 20 % for 50 and 500 fields.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "InstructionCounts.h"
#include "Listing.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/HeapRetention.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UITextField.h"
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

    // The window's picture as the program's screen sends it whole: opaque, at the screen's scale.
    std::vector<std::uint8_t> picture() {
        return UIGraphicsImageRenderer(window->bounds().size, {0, true}).pngData(*window);
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<FormViewController> screen = FormViewController::make();
    std::shared_ptr<UIScrollView> scroll = UIScrollView::make();
    std::shared_ptr<FormCell> cell;
};

// What one visible view shows, in the window's coordinates.
struct Drawn {
    CGRect frame;
    std::optional<std::array<double, 4>> fill;
    double cornerRadius = 0;
    double borderWidth = 0;
    std::array<double, 4> borderColor{0, 0, 0, 1};
    std::string text;  // a label's text, or a field's text or placeholder
    double fontSize = 17;
    bool heavy = false;  // semibold or bolder
    std::array<double, 4> textColor{0, 0, 0, 1};
    double textInset = 0;  // a field's text starts inside its frame
};

std::array<double, 4> rgba(const UIColor& color) {
    const auto c = color.components();
    if (c.size() == 2)
        return {c[0], c[0], c[0], c[1]};
    return {c[0], c[1], c[2], c[3]};
}

void collectShown(const UIView& view, const UIWindow& window, CGRect visible,
                  std::vector<Drawn>& out) {
    if (view.isHidden() || view.alpha() <= 0)
        return;
    const CGRect frame = view.convertRect(view.bounds(), &window);
    if (frame.origin.x >= visible.origin.x + visible.size.width ||
        frame.origin.y >= visible.origin.y + visible.size.height ||
        frame.origin.x + frame.size.width <= visible.origin.x ||
        frame.origin.y + frame.size.height <= visible.origin.y)
        return;
    Drawn drawn{frame};
    if (const auto& background = view.backgroundColor(); background && background->alpha() > 0)
        drawn.fill = rgba(*background);
    drawn.cornerRadius = view.layer().cornerRadius;
    if (view.layer().borderWidth > 0 && view.layer().borderColor) {
        drawn.borderWidth = view.layer().borderWidth;
        drawn.borderColor = rgba(*view.layer().borderColor);
    }
    const auto useFont = [&drawn](const std::shared_ptr<UIFont>& font) {
        if (font) {
            drawn.fontSize = font->pointSize();
            drawn.heavy = font->weight().rawValue >= UIFontWeight::semibold.rawValue;
        }
    };
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        drawn.text = label->text().value_or("");
        useFont(label->font());
        if (label->textColor())
            drawn.textColor = rgba(*label->textColor());
    } else if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        drawn.text = field->text().empty() ? field->placeholder() : field->text();
        useFont(field->font());
        if (field->text().empty())
            drawn.textColor = {0.7, 0.7, 0.7, 1};
        else if (field->textColor())
            drawn.textColor = rgba(*field->textColor());
        drawn.textInset = 8;
    }
    if (drawn.fill || drawn.borderWidth > 0 || !drawn.text.empty())
        out.push_back(std::move(drawn));
    for (const auto& subview : view.subviews())
        collectShown(*subview, window, visible, out);
}

std::vector<Drawn> whatTheWindowShows(UIWindow& window) {
    window.layoutIfNeeded();
    std::vector<Drawn> shown;
    collectShown(window, window, window.bounds(), shown);
    return shown;
}

cairo_status_t appendPNG(void* closure, const unsigned char* data, unsigned int length) {
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(closure);
    bytes.insert(bytes.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The views' fills, borders and texts with Cairo and Pango, a text layout made for each text as
// a first picture makes them, then the PNG.
std::vector<std::uint8_t> drawByHand(const std::vector<Drawn>& views, CGSize size, double scale) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(size.width * scale)),
                                   int(std::ceil(size.height * scale)));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    PangoFontDescription* regular = pango_font_description_from_string("Open Sans");
    PangoFontDescription* heavy = pango_font_description_from_string("Open Sans Semibold");
    for (const Drawn& view : views) {
        const CGRect& f = view.frame;
        if (view.fill || view.borderWidth > 0) {
            cairo_new_path(cr);
            if (view.cornerRadius > 0) {
                const double r = view.cornerRadius, x = f.origin.x, y = f.origin.y,
                             w = f.size.width, h = f.size.height;
                cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
                cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
                cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
                cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
                cairo_close_path(cr);
            } else {
                cairo_rectangle(cr, f.origin.x, f.origin.y, f.size.width, f.size.height);
            }
            if (view.fill) {
                const auto& c = *view.fill;
                cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
                cairo_fill_preserve(cr);
            }
            if (view.borderWidth > 0) {
                const auto& c = view.borderColor;
                cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
                cairo_set_line_width(cr, view.borderWidth);
                cairo_stroke_preserve(cr);
            }
            cairo_new_path(cr);
        }
        if (view.text.empty())
            continue;
        PangoFontDescription* font = view.heavy ? heavy : regular;
        pango_font_description_set_absolute_size(font, view.fontSize * PANGO_SCALE);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, view.text.data(), int(view.text.size()));
        pango_layout_set_width(layout, int((f.size.width - 2 * view.textInset) * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        int width = 0, height = 0;
        pango_layout_get_size(layout, &width, &height);
        const auto& c = view.textColor;
        cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
        cairo_move_to(cr, f.origin.x + view.textInset,
                      f.origin.y + (f.size.height - double(height) / PANGO_SCALE) / 2);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    pango_font_description_free(regular);
    pango_font_description_free(heavy);
    cairo_destroy(cr);
    std::vector<std::uint8_t> png;
    cairo_surface_write_to_png_stream(surface, appendPNG, &png);
    cairo_surface_destroy(surface);
    return png;
}

void BM_FirstRender(benchmark::State& state, std::int64_t fields) {
    Form form(fields);
    Screen screen;
    // Once before the measured ones: what only the process's first form pays (the theme, the
    // fonts' start) is no form's cost.
    screen.render(form.root, form.engine);
    screen.clear(form.engine);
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
constexpr int kRepetitions = 5;
// A first rendering of 500 fields at most this many times one of 100. In instructions it grows
// 4.8x (callgrind), as the fields do, so at most 5.5x there; in time more, as 500 fields' views,
// constraints and solver rows outgrow the caches a shared machine leaves them, where 100 fields
// stay in them.
constexpr double kGrowthGoal = 8.5;
constexpr double kGrowthInstructionsGoal = 5.5;

// The growth's two sides take more turns: a repetition of 500 fields moves by up to half with
// what the neighbours of a shared machine do meanwhile.
constexpr int kGrowthRepetitions = 15;
BENCHMARK_CAPTURE(BM_FirstRender, 100, 100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(instructioncounts::repetitions(kGrowthRepetitions));
BENCHMARK_CAPTURE(BM_FirstRender, 500, 500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(instructioncounts::repetitions(kGrowthRepetitions));

// The user's whole wait: the first rendering, then the window's first picture drawn and encoded
// as PNG, as the program's screen sends it. Counter: the picture's part alone.
void BM_FirstPicture(benchmark::State& state, std::int64_t fields) {
    using Clock = std::chrono::steady_clock;
    Form form(fields);
    Screen screen;
    Clock::duration drawing{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        SIDEBYSIDE_TOGGLE_COLLECT;
        screen.render(form.root, form.engine);
        const auto drawn = Clock::now();
        bytes += screen.picture().size();
        drawing += Clock::now() - drawn;
        SIDEBYSIDE_TOGGLE_COLLECT;
        state.PauseTiming();
        screen.clear(form.engine);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["picture_s"] =
        std::chrono::duration<double>(drawing).count() / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_FirstPicture, 500, 500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(instructioncounts::repetitions(kRepetitions));

// The same picture drawn by hand with Cairo and Pango from what the laid-out window shows (each
// visible view's fill, border and text, with its frame in the window), encoded by Cairo's PNG
// writer: what drawing and encoding these views costs at least.
void BM_ViewsDrawnByHand(benchmark::State& state, std::int64_t fields) {
    std::vector<Drawn> drawnViews;
    CGSize size;
    {
        Form form(fields);
        Screen screen;
        screen.render(form.root, form.engine);
        drawnViews = whatTheWindowShows(*screen.window);
        size = screen.window->bounds().size;
        screen.clear(form.engine);
    }
    if (drawnViews.empty())
        return state.SkipWithError("the window shows nothing");
    const double scale = UIScreen::mainScreenScale();
    std::size_t bytes = 0;
    for (auto _ : state) {
        SIDEBYSIDE_TOGGLE_COLLECT;
        bytes += drawByHand(drawnViews, size, scale).size();
        SIDEBYSIDE_TOGGLE_COLLECT;
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["views"] = static_cast<double>(drawnViews.size());
}
BENCHMARK_CAPTURE(BM_ViewsDrawnByHand, 500, 500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(instructioncounts::repetitions(kRepetitions));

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
    ->Iterations(10)
    ->Repetitions(instructioncounts::repetitions(kRepetitions));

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
    // Each run (each repetition of each form) types a letter of its own, so that no text measured
    // for another run is measured again: every keystroke's text is new, as a user's is.
    static int runs = 0;
    const std::string letter(1, static_cast<char>('a' + runs++ % 26));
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
BENCHMARK_CAPTURE(BM_Keystroke, 50, 50)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(instructioncounts::repetitions(kRepetitions));
BENCHMARK_CAPTURE(BM_Keystroke, 500, 500)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(instructioncounts::repetitions(kRepetitions));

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
    ->Iterations(200)
    ->Repetitions(instructioncounts::repetitions(kRepetitions));

}  // namespace

int main(int argc, char** argv) {
    // As the program does: a closed form's heap is kept for the next one.
    retainFreedHeap();
    const bool countInstructions = instructioncounts::wantedFromArguments(argc, argv);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    Bundle::registerBundle(
        Bundle::make(folder / ".." / "VeltraMobileClient" / "VeltraMobileClient.framework"));
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const auto seconds = [&](const char* name) { return sidebyside::seconds(reporter, name); };
    const double render = seconds("BM_FirstRender/500");
    const double render100 = seconds("BM_FirstRender/100");
    const double states = seconds("BM_StatesToNoOpSubscribers/500");
    const double picture = seconds("BM_FirstPicture/500");
    const double pictureAlone = reporter.counters["BM_FirstPicture/500"]["picture_s"];
    const double byHand = seconds("BM_ViewsDrawnByHand/500");
    const double keystroke = seconds("BM_Keystroke/500");
    const double keystroke50 = seconds("BM_Keystroke/50");
    const double bare = seconds("BM_KeystrokeToNoOpSubscriber/500");
    std::printf(
        "500 fields: first rendering %s, the states to no-op subscribers %s; the first "
        "picture %s (of which drawing and encoding %s), the same views drawn and "
        "encoded by hand %s (medians of %d interleaved repetitions)\n",
        sidebyside::milliseconds(render, 1).c_str(), sidebyside::milliseconds(states, 2).c_str(),
        sidebyside::milliseconds(picture, 1).c_str(),
        sidebyside::milliseconds(pictureAlone, 1).c_str(),
        sidebyside::milliseconds(byHand, 1).c_str(), kRepetitions);
    sidebyside::printGoal("first rendering of 500 fields", render * 1e3,
                          sidebyside::Goal::atMost(300), "ms");
    sidebyside::printRatio("first rendering of 500 fields against the states' delivery",
                           render / states, sidebyside::Goal::atMost(10));
    sidebyside::printRatio("first rendering, 500 fields against 100", render / render100,
                           sidebyside::Goal::atMost(kGrowthGoal));
    sidebyside::printGoal("first picture of 500 fields (rendered, drawn, encoded)", picture * 1e3,
                          sidebyside::Goal::atMost(300), "ms");
    sidebyside::printRatio(
        "the first picture's drawing and encoding against the same views by hand",
        pictureAlone / byHand, sidebyside::Goal::atMost(1.5));
    std::printf(
        "one keystroke in 500 fields: %s to the laid-out window, %s to a no-op subscriber (%s); "
        "in 50 fields %s\n",
        sidebyside::figure(keystroke * 1e6, "%.0f us").c_str(),
        sidebyside::figure(bare * 1e6, "%.1f us").c_str(),
        sidebyside::times(keystroke / bare).c_str(),
        sidebyside::figure(keystroke50 * 1e6, "%.0f us").c_str());
    sidebyside::printGoal("one keystroke in 500 fields", keystroke * 1e3,
                          sidebyside::Goal::atMost(2), "ms");
    sidebyside::printRatio("one keystroke, 500 fields against 50", keystroke / keystroke50,
                           sidebyside::Goal::atMost(1.2));
    if (countInstructions) {
        instructioncounts::printRatio("first rendering of 500 fields against the states' delivery",
                                      "BM_FirstRender/500", "BM_StatesToNoOpSubscribers/500",
                                      sidebyside::Goal::atMost(10));
        instructioncounts::printRatio("first rendering, 500 fields against 100",
                                      "BM_FirstRender/500", "BM_FirstRender/100",
                                      sidebyside::Goal::atMost(kGrowthInstructionsGoal));
        instructioncounts::printRatio("one keystroke, 500 fields against 50", "BM_Keystroke/500",
                                      "BM_Keystroke/50", sidebyside::Goal::atMost(1.2));
    }
    return 0;
}
