// Layout and drawing of a 500-view screen: a list of 100 rows, each a row view holding an icon,
// a title, a detail line and a button, stacked in a vertical stack view. Measured, repetitions
// interleaved: the first full layout (the solver built from nothing, every text measured afresh:
// each screen's texts are new) and a re-layout after one row's title changed, beside the same 502
// frames computed by hand, texts measured with Pango (the goals: at most 3.5x and 0.35x of it);
// the views drawn by the renderer, beside the same drawing issued to Cairo and Pango by hand with
// frames computed by hand (the goal: within 1.5x); and the whole PNG picture.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Listing.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/ViewRenderer.h"
#include "SideBySide.h"
#include "TimeReporter.h"

namespace {

// Six Google Benchmark functions time layout and drawing of one generated list screen, and main()
// turns their times into printed figures and ratios. makeScreen() builds the view tree and
// activates its constraints, layoutIfNeeded() gives the views their frames, and dropScreen()
// clears both before another screen is built. The active constraints are process-wide state, so
// each benchmark that builds a screen has to clear them before it returns. The two by-hand
// benchmarks build no views: they repeat the same geometry as plain arithmetic, so a change to the
// insets, fonts or constraints in makeScreen() has to be carried over to them. main() finds each
// result by its function name.
constexpr int kRows = 100;
constexpr CGFloat kWidth = 390;
constexpr CGFloat kRowHeight = 60;
constexpr int kRepetitions = 5;
// The first layout at most this many times the frames by hand, the re-layout of one row a tenth
// of it: the goals of 10 ms and 1 ms, set where the frames by hand took about 2.8 ms.
constexpr double kFirstLayoutGoal = 3.5;

std::shared_ptr<UIImage> icon() {
    // Built on the first call and shared by every row after that. At scale 2 the 24 by 24 image
    // has 48 by 48 pixels, and the filled square covers pixels 4 to 44, which is the picture
    // BM_DrawByHand paints for itself.
    static const auto image = [] {
        auto context = UIGraphicsImageContext::begin({24, 24}, false, 2);
        context->fill(CGRect::make(2, 2, 20, 20), UIColor::rgba(0.2, 0.4, 0.8));
        return context->image();
    }();
    return image;
}

// Another screen's texts for each `screen`, so that no measurement of an earlier one is reused.
std::string titleOf(int row, int screen = 0) {
    // titleOf(50) gives "Case 1050 needs a review" and titleOf(50, 3) gives the same with " (3)"
    // added. Screen 0 gets no suffix.
    return "Case " + std::to_string(1000 + row) + " needs a review" +
           (screen ? " (" + std::to_string(screen) + ")" : "");
}

// Owns the tree through `root`, and keeps the title labels by row index so that one row can be
// changed without searching the tree. The constraints are not kept here, so dropScreen() reaches
// them through the active list.
struct Screen {
    std::shared_ptr<UIView> root;
    std::vector<std::shared_ptr<UILabel>> titles;
    std::size_t views = 0;
};

// 1 root, 1 stack and 100 rows of 5 views: 502 views.
Screen makeScreen(int number = 0) {
    Screen screen;
    screen.root = UIView::make(CGRect::make(0, 0, kWidth, kRows * kRowHeight));
    screen.root->setBackgroundColor(UIColor::whiteColor());
    auto stack = UIStackView::make();
    stack->setAxis(UILayoutConstraintAxis::vertical);
    // The stack is placed by constraints alone. Left on, its autoresizing mask would be turned
    // into constraints too, and these would compete with the ones below.
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen.root->addSubview(stack);
    // No bottom constraint: the stack's height follows from its rows, 100 x 60 = 6000, which is
    // also the height given to the root.
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints{
        stack->topAnchor().constraintEqualTo(screen.root->topAnchor()),
        stack->leadingAnchor().constraintEqualTo(screen.root->leadingAnchor()),
        stack->trailingAnchor().constraintEqualTo(screen.root->trailingAnchor()),
    };
    screen.views = 2;
    for (int row = 0; row < kRows; ++row) {
        auto cell = UIView::make();
        auto image = UIImageView::make();
        auto title = UILabel::make();
        auto detail = UILabel::make();
        auto button = UIButton::make();
        image->setImage(icon());
        title->setText(titleOf(row, number));
        title->setFont(UIFont::systemFont(15, UIFontWeight::semibold));
        // The day count runs from 1 to 9 and starts again: row 8 gives 9, row 9 gives 1. One
        // screen therefore has only nine different detail texts, while its hundred titles all
        // differ.
        detail->setText("Opened by Dana, due in " + std::to_string(row % 9 + 1) + " days" +
                        (number ? " (" + std::to_string(number) + ")" : ""));
        detail->setFont(UIFont::systemFont(12));
        detail->setTextColor(UIColor::grayColor());
        button->setTitle("Open");
        button->setTitleColor(UIColor::whiteColor());
        button->setBackgroundColor(UIColor::rgba(0.1, 0.5, 0.3));
        button->setCornerRadius(6);
        // The insets add 24 to the width of the button's title and 8 to its height, the same sums
        // BM_FramesByHand adds to its measured text.
        button->setContentEdgeInsets({4, 12, 4, 12});
        for (const auto& view :
             std::initializer_list<std::shared_ptr<UIView>>{image, title, detail, button}) {
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            cell->addSubview(view);
        }
        stack->addArrangedSubview(cell);
        // From left to right: the icon starts at 16 and is 24 wide, so the texts start at 16 + 24
        // + 12 = 52. The icon and the button take their sizes from their content. The texts do
        // too, but the less-than-or-equal constraints stop them 8 short of the button, so a long
        // text is narrowed instead of running under it.
        constraints.insert(
            constraints.end(),
            {cell->heightAnchor().constraintEqualToConstant(kRowHeight),
             image->leadingAnchor().constraintEqualTo(cell->leadingAnchor(), 16),
             image->centerYAnchor().constraintEqualTo(cell->centerYAnchor()),
             title->leadingAnchor().constraintEqualTo(image->trailingAnchor(), 12),
             title->topAnchor().constraintEqualTo(cell->topAnchor(), 10),
             title->trailingAnchor().constraintLessThanOrEqualTo(button->leadingAnchor(), -8),
             detail->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
             detail->topAnchor().constraintEqualTo(title->bottomAnchor(), 2),
             detail->trailingAnchor().constraintLessThanOrEqualTo(button->leadingAnchor(), -8),
             button->trailingAnchor().constraintEqualTo(cell->trailingAnchor(), -16),
             button->centerYAnchor().constraintEqualTo(cell->centerYAnchor())});
        screen.titles.push_back(title);
        screen.views += 5;
    }
    // Activated together once every view is in the tree, since a constraint between two views
    // needs them to share an ancestor.
    NSLayoutConstraint::activate(constraints);
    return screen;
}

void dropScreen(Screen& screen) {
    // Takes every active constraint in the process, not just those of `screen`, so no other screen
    // that is still needed may be alive when this is called.
    for (const auto& constraint : NSLayoutConstraint::activeConstraints())
        constraint->setActive(false);
    screen = {};
}

void BM_FullLayout(benchmark::State& state) {
    // Static, because the library calls this function several times, for repetitions and to settle
    // the iteration count. A local counter would start again at 1 and bring back texts that were
    // already measured.
    static int screens = 0;
    for (auto _ : state) {
        // Building and dropping the screen are kept out of the time, leaving only layoutIfNeeded()
        // on a tree that has never been laid out.
        state.PauseTiming();
        Screen screen = makeScreen(++screens);
        state.ResumeTiming();
        screen.root->layoutIfNeeded();
        state.PauseTiming();
        dropScreen(screen);
        state.ResumeTiming();
    }
    state.counters["views"] = double(makeScreen().views);
    // The screen built just to count its views has activated its constraints as well. It is a
    // temporary that is already gone, so the active list is cleared directly.
    NSLayoutConstraint::deactivate(NSLayoutConstraint::activeConstraints());
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_RelayoutOneRow(benchmark::State& state) {
    Screen screen = makeScreen();
    // The first full layout happens before the loop, so the iterations time only what follows from
    // the changed title.
    screen.root->layoutIfNeeded();
    int turn = 0;
    for (auto _ : state) {
        // The two texts alternate so that every iteration is a real change. The screen starts with
        // titleOf(50), so turn 1 sets the long title, turn 2 goes back, and so on.
        screen.titles[50]->setText(++turn % 2 ? "A much longer title for this one case"
                                              : titleOf(50));
        screen.root->layoutIfNeeded();
    }
    dropScreen(screen);
}
BENCHMARK(BM_RelayoutOneRow)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The frames the layout gives, computed by hand: every text of a new screen measured once with
// Pango (one layout reused), then each row's five frames by arithmetic. What a layout must do at
// least; the goals of the first layout and the re-layout are ratios to it, so that a slower
// machine, which measures text more slowly too, does not fail a goal it meets.
void BM_FramesByHand(benchmark::State& state) {
    // Counts from 1 like the counter in BM_FullLayout, so a given screen number stands for the
    // same titles and details in both.
    static int screens = 0;
    // The default font map belongs to Pango and is not released here, unlike the context and the
    // two layouts, which are unreferenced at the end.
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fonts);
    // Unhinted, as text is measured for layout: sizes that do not depend on the pixel grid.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    // Pango has copied the options by now, so they can go before the context is used.
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    // A layout per font, reused: only the text changes from one measurement to the next.
    const auto layoutFor = [context](const char* family, double size) {
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* font = pango_font_description_from_string(family);
        // An absolute size is in device units and skips the conversion from points by resolution.
        // Pango counts in 1/1024 units, so 15 becomes 15360.
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        return layout;
    };
    PangoLayout* titleLayout = layoutFor("Open Sans Semibold", 15);
    PangoLayout* detailLayout = layoutFor("Open Sans", 12);
    const auto measure = [](PangoLayout* layout, const std::string& text) {
        pango_layout_set_text(layout, text.data(), int(text.size()));
        int width = 0, height = 0;
        pango_layout_get_size(layout, &width, &height);
        // Rounded up to whole units so that the frame is never narrower than its text: 102900
        // Pango units are about 100.49, which gives 101.
        return CGSize{std::ceil(double(width) / PANGO_SCALE),
                      std::ceil(double(height) / PANGO_SCALE)};
    };
    // Slot 0 is the root, slot 1 the stack, and row r fills the five slots from 2 + 5r: row 99
    // takes 497 to 501, the last of the 502.
    std::vector<CGRect> frames(2 + 5 * kRows);
    for (auto _ : state) {
        const int number = ++screens;
        frames[0] = CGRect::make(0, 0, kWidth, kRows * kRowHeight);
        frames[1] = frames[0];
        for (int row = 0; row < kRows; ++row) {
            const CGFloat top = row * kRowHeight;
            const CGSize title = measure(titleLayout, titleOf(row, number));
            const CGSize detail =
                measure(detailLayout, "Opened by Dana, due in " + std::to_string(row % 9 + 1) +
                                          " days (" + std::to_string(number) + ")");
            // Measured again for each row, as each row has a button of its own, which makes three
            // measurements per row and 300 per screen.
            const CGSize open = measure(titleLayout, "Open");
            const CGSize button{open.width + 24, open.height + 8};
            const CGFloat buttonX = kWidth - 16 - button.width;
            // The room between the texts' left edge at 52 and the gap of 8 before the button. With
            // a button 62 wide, buttonX is 390 - 16 - 62 = 312 and the texts may take 252.
            const CGFloat textWidth = buttonX - 8 - 52;
            // The order is cell, icon, title, detail, button. Only the cell's frame uses `top`,
            // being relative to the stack. The other four are relative to their cell, as view
            // frames are.
            CGRect* rowFrames = &frames[2 + 5 * row];
            rowFrames[0] = CGRect::make(0, top, kWidth, kRowHeight);
            rowFrames[1] = CGRect::make(16, (kRowHeight - 24) / 2, 24, 24);
            rowFrames[2] = CGRect::make(52, 10, std::min(title.width, textWidth), title.height);
            rowFrames[3] = CGRect::make(52, 10 + title.height + 2,
                                        std::min(detail.width, textWidth), detail.height);
            rowFrames[4] = CGRect::make(buttonX, (kRowHeight - button.height) / 2, button.width,
                                        button.height);
        }
        // Nothing reads the frames, so without these two calls the compiler could drop the
        // arithmetic that fills them.
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
    g_object_unref(titleLayout);
    g_object_unref(detailLayout);
    g_object_unref(context);
}
BENCHMARK(BM_FramesByHand)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// A drawing target for the whole list, owned from construction to destruction. Both drawing
// benchmarks use it, so they paint onto surfaces of the same size and format.
struct Canvas {
    cairo_surface_t* surface;
    cairo_t* context;
    Canvas() {
        const double scale = UIScreen::mainScreenScale();
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth * scale),
                                             int(kRows * kRowHeight * scale));
        context = cairo_create(surface);
        // The surface is sized in pixels, but callers draw in points. At a screen scale of 2 it is
        // 780 by 12000 pixels, and a point at x = 390 lands on its right edge.
        cairo_scale(context, scale, scale);
    }
    ~Canvas() {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
    }
};

void BM_DrawViews(benchmark::State& state) {
    Screen screen = makeScreen();
    // Laid out before the loop, so the time covers drawing and not the first layout.
    screen.root->layoutIfNeeded();
    Canvas canvas;
    for (auto _ : state) {
        // The canvas is reused, so the state is saved and restored around each drawing to stop a
        // transform or clip from carrying over into the next iteration.
        cairo_save(canvas.context);
        ViewRenderer::draw(canvas.context, *screen.root);
        cairo_restore(canvas.context);
    }
    dropScreen(screen);
}
BENCHMARK(BM_DrawViews)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The same picture with frames computed by hand: fills, the icon, three texts per row.
void BM_DrawByHand(benchmark::State& state) {
    Canvas canvas;
    cairo_t* cr = canvas.context;
    // Painted once outside the timed loop, as icon() is for the views.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
    {
        cairo_t* c = cairo_create(image);
        cairo_set_source_rgb(c, 0.2, 0.4, 0.8);
        cairo_rectangle(c, 4, 4, 40, 40);
        cairo_fill(c);
        cairo_destroy(c);
    }
    PangoFontDescription* titleFont = pango_font_description_from_string("Open Sans Semibold");
    pango_font_description_set_absolute_size(titleFont, 15 * PANGO_SCALE);
    PangoFontDescription* detailFont = pango_font_description_from_string("Open Sans");
    pango_font_description_set_absolute_size(detailFont, 12 * PANGO_SCALE);
    const auto text = [cr](const std::string& string, PangoFontDescription* font, double x,
                           double y, double width) {
        // A new layout for each text, so its shaping is part of the measured time here, along with
        // the painting.
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, string.data(), int(string.size()));
        // Ellipsizing works only when a width is set. The width is in Pango units, so 240 becomes
        // 245760, and a longer text would end in an ellipsis.
        pango_layout_set_width(layout, int(width * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    };
    for (auto _ : state) {
        // Covers what the previous iteration drew and stands for the root's white background.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int row = 0; row < kRows; ++row) {
            const double top = row * kRowHeight;
            cairo_save(cr);
            // The icon is 24 high in a row of 60, so it starts (60 - 24) / 2 = 18 below the row's
            // top. Scaling by 0.5 brings the 48-pixel image to 24 units, and the restore keeps
            // that scale away from the texts.
            cairo_translate(cr, 16, top + 18);
            cairo_scale(cr, 0.5, 0.5);
            // Set after the scaling, because Cairo fixes a source to the transform in force when
            // it is set.
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            text(titleOf(row), titleFont, 52, top + 10, 240);
            cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
            text("Opened by Dana, due in " + std::to_string(row % 9 + 1) + " days", detailFont, 52,
                 top + 33, 240);
            // Drawing the text left a current point, and the first arc would be joined to it by a
            // straight line. A new sub-path drops that point.
            cairo_new_sub_path(cr);
            // The button is 62 wide, the 38 given to its text plus insets of 12 on both sides, and
            // 28 high, hence the offset of (60 - 28) / 2 = 16.
            const double x = kWidth - 16 - 62, y = top + 16, w = 62, h = 28, r = 6;
            // Four quarter circles, clockwise from the top right corner. Cairo joins each arc to
            // the end of the one before, which draws the right, bottom and left sides, and closing
            // the path adds the top.
            cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
            cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
            cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
            cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, 0.1, 0.5, 0.3);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            text("Open", titleFont, x + 12, y + 4, 38);
        }
    }
    pango_font_description_free(titleFont);
    pango_font_description_free(detailFont);
    cairo_surface_destroy(image);
}
BENCHMARK(BM_DrawByHand)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_RenderPNG(benchmark::State& state) {
    Screen screen = makeScreen();
    screen.root->layoutIfNeeded();
    std::size_t bytes = 0;
    // Each iteration makes a new renderer and a complete PNG. The sizes are added up so that the
    // result is used.
    for (auto _ : state)
        bytes += UIGraphicsImageRenderer(screen.root->bounds().size).pngData(*screen.root).size();
    benchmark::DoNotOptimize(bytes);
    dropScreen(screen);
}
BENCHMARK(BM_RenderPNG)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // A request for the listing is answered before any benchmark runs.
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    // The names must match the registered functions exactly, so renaming a benchmark means
    // changing its string here too.
    const double full = sidebyside::seconds(reporter, "BM_FullLayout");
    const double relayout = sidebyside::seconds(reporter, "BM_RelayoutOneRow");
    const double frames = sidebyside::seconds(reporter, "BM_FramesByHand");
    const double views = sidebyside::seconds(reporter, "BM_DrawViews");
    const double byHand = sidebyside::seconds(reporter, "BM_DrawByHand");
    const double png = sidebyside::seconds(reporter, "BM_RenderPNG");
    std::printf(
        "Layout of %d rows (502 views): first %s, after one row's title changed %s; "
        "the frames by hand %s (medians of %d interleaved repetitions)\n",
        kRows, sidebyside::milliseconds(full, 2).c_str(),
        sidebyside::milliseconds(relayout, 3).c_str(), sidebyside::milliseconds(frames, 2).c_str(),
        kRepetitions);
    sidebyside::printRatio("first layout against the frames by hand", full / frames,
                           sidebyside::Goal::atMost(kFirstLayoutGoal));
    // The limit is 3.5 / 10 = 0.35 and follows kFirstLayoutGoal when that changes.
    sidebyside::printRatio("re-layout of one row against the frames by hand", relayout / frames,
                           sidebyside::Goal::atMost(kFirstLayoutGoal / 10));
    std::printf(
        "Drawing: %s through the renderer, %s by hand with Cairo and Pango; the whole "
        "PNG picture %s\n",
        sidebyside::milliseconds(views, 2).c_str(), sidebyside::milliseconds(byHand, 2).c_str(),
        sidebyside::milliseconds(png, 2).c_str());
    sidebyside::printRatio("drawing through the renderer against by hand", views / byHand,
                           sidebyside::Goal::atMost(1.5));
    return 0;
}
