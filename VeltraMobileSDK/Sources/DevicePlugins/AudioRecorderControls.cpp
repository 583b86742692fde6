/*
 * Turns decibel readings into a waveform of thin shape layers and draws the round recorder buttons
 * from stacked views. A reading is stored as a linear amplitude and marks the plot for layout; the
 * layout pass then rebuilds every line from the stored values. Record and play buttons come from
 * make(), which constructs them and then builds their subviews. Their state setters and layout use
 * those subviews without a null check, so make() has to come first. The setters swap which shape
 * is visible, while layoutSubviews sizes the shapes from the current bounds.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderControls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

// The larger side of the first window (else of the screen) in device pixels.
std::size_t maximumPixelDimension() {
    const auto windows = UIApplication::shared()->windows();
    const CGRect bounds =
        windows.empty() ? UIScreen::mainScreenBounds() : windows.front()->bounds();
    // The cast drops a fraction of a pixel. Taking the larger side makes the result independent of
    // portrait or landscape, so a plot sized by it can fill either.
    return static_cast<std::size_t>(std::max(bounds.size.width, bounds.size.height) *
                                    UIScreen::mainScreenScale());
}

// The triangle filled white over a clear picture of the size at the scale, each pixel covered
// by how much of it lies inside (four by four samples).
std::shared_ptr<UIImage> filledPolygon(const std::vector<CGPoint>& corners, CGSize size,
                                       CGFloat scale) {
    const auto width = static_cast<std::size_t>(std::ceil(size.width * scale));
    const auto height = static_cast<std::size_t>(std::ceil(size.height * scale));
    // An empty picture or fewer than three corners gives a null image; this also keeps
    // corners.size() - 1 below from wrapping around.
    if (width == 0 || height == 0 || corners.size() < 3)
        return nullptr;
    // Even-odd test: a ray from the point crosses the outline an odd number of times exactly when
    // the point is inside.
    auto inside = [&](double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const auto& a = corners[i];
            const auto& b = corners[j];
            // An edge counts only when its ends lie on different sides of y. That skips horizontal
            // edges, so the division by b.y - a.y never meets zero, and a corner shared by two
            // edges is not counted twice.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    };
    UIImageBitmap bitmap{width, height, std::vector<UIImagePixel>(width * height)};
    for (std::size_t py = 0; py < height; ++py) {
        for (std::size_t px = 0; px < width; ++px) {
            int covered = 0;
            // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in each direction and are divided
            // by the scale, because the corners are in points.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    covered += inside((px + (sx + 0.5) / 4) / scale, (py + (sy + 0.5) / 4) / scale);
            // The colour stays white and only alpha carries the coverage: 8 of 16 samples give
            // 127, all 16 give 255.
            bitmap.pixels[py * width + px] = {255, 255, 255,
                                              static_cast<std::uint8_t>(covered * 255 / 16)};
        }
    }
    return UIImage::make(std::move(bitmap), scale);
}

}  // namespace

double audioRecorderPlotLevel(float decibels) {
    // Amplitude is 10^(dB/20), so -20 dB gives 0.1 and -40 dB gives 0.01. Capping at 0 dB keeps a
    // line from growing taller than the plot.
    return std::pow(10.0, std::min(static_cast<double>(decibels), 0.0) / 20.0);
}

std::vector<AudioRecorderPlotLine> audioRecorderPlotLines(const std::deque<double>& values,
                                                          CGSize bounds, double scale) {
    std::vector<AudioRecorderPlotLine> lines;
    // The max stops a negative width from becoming a huge unsigned column count.
    const auto columns = static_cast<std::size_t>(std::max(0.0, std::floor(bounds.width * scale)));
    if (columns == 0 || values.empty() || !(scale > 0))
        return lines;
    const double lineWidth = 1 / scale;
    // Shifts the lines by half a device pixel on even scales. At scale 2 the offset is 0.25 and x
    // starts at 0.25, the middle of the first half-point pixel; at scales 1 and 3 the offset is 0
    // and x starts at 0.5.
    const double offset = static_cast<long long>(scale) % 2 == 1 ? 0 : 1 / (2 * scale);
    double x = 0.5 - offset;
    const double centre = 0.5 - offset + bounds.height * 0.5;
    // Once there are more values than columns, the oldest are skipped, which makes the plot
    // scroll. With fewer values the lines start at the left and leave the right side empty.
    const std::size_t first = values.size() > columns ? values.size() - columns : 0;
    lines.reserve(values.size() - first);
    for (std::size_t i = first; i < values.size(); ++i) {
        // The minimum keeps silence visible as a line two device pixels tall. With height 100,
        // scale 2 and level 0.5, half is 25 and the centre 50.25, so y0 is 75.25 and y1 is 25.25.
        const double half = std::max(bounds.height * 0.5 * values[i], lineWidth);
        lines.push_back({x, centre + half, centre - half});
        x += lineWidth;
    }
    return lines;
}

std::string audioRecorderTimeText(double seconds) {
    // NaN, infinite and negative times count as 0, so only a finite positive value reaches the
    // cast. For example, 3725.9 becomes 3725 and reads 01:02:05.
    const auto s = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0LL;
    return fmt::format("{:02d}:{:02d}:{:02d}", (s / 3600) % 24, (s / 60) % 60, s % 60);
}

CGRect AudioRecorderButtonGeometry::recordShape(CGFloat w) {
    // The inset is the ring's w / 10 plus a gap of 2 on each side. For w = 60 the disc starts at 8
    // and is 44 wide, with radius 22.
    const CGFloat r = recordShapeRadius(w);
    return CGRect::make(w / 10 + 2, w / 10 + 2, 2 * r, 2 * r);
}
CGFloat AudioRecorderButtonGeometry::recordShapeRadius(CGFloat w) {
    return w * 0.5 - w / 10 - 2;
}
CGRect AudioRecorderButtonGeometry::stopShape(CGFloat w) {
    // For w = 60 this is a square of side 16 at 22, centred in the button; its corner radius of 4
    // is a quarter of the side.
    const CGFloat r = w * 0.5 - w / 3 - 2;
    return CGRect::make(w / 3 + 2, w / 3 + 2, 2 * r, 2 * r);
}
CGFloat AudioRecorderButtonGeometry::stopShapeRadius(CGFloat w) {
    return (w * 0.5 - w / 3 - 2) * 0.5;
}
std::vector<CGPoint> AudioRecorderButtonGeometry::playShape(CGFloat w, CGFloat h) {
    // Points to the right: in a 60 by 60 button the corners are (20, 15), (20, 45) and (45, 30).
    return {{w / 3, h * 0.25}, {w / 3, h * 0.75}, {w * 0.75, h * 0.5}};
}
CGRect AudioRecorderButtonGeometry::pauseLeftLine(CGFloat w, CGFloat h) {
    // The bars mirror each other about the middle: for w = 60 they span 21 to 27 and 33 to 39.
    return CGRect::make(w * 0.35, h * 0.25, w / 10, h * 0.5);
}
CGRect AudioRecorderButtonGeometry::pauseRightLine(CGFloat w, CGFloat h) {
    return CGRect::make(w * 0.55, h * 0.25, w / 10, h * 0.5);
}

AudioRecorderPlot::AudioRecorderPlot(CGRect frame)
    : UIView(frame),
      scale_(UIScreen::mainScreenScale()),
      lineWidth_(1 / UIScreen::mainScreenScale()),
      maxValues_(maximumPixelDimension()) {
    setUserInteractionEnabled(false);
}

void AudioRecorderPlot::addPowerLevel(float decibels) {
    // The check runs before the push, so the deque settles at maxValues_ + 1 entries; drawing
    // picks the newest that fit.
    if (values_.size() > maxValues_)
        values_.pop_front();
    values_.push_back(audioRecorderPlotLevel(decibels));
    setNeedsLayout();
}

void AudioRecorderPlot::removeAllValues() {
    values_.clear();
    setNeedsLayout();
}

void AudioRecorderPlot::layoutSubviews() {
    UIView::layoutSubviews();
    draw(bounds());
}

void AudioRecorderPlot::draw(CGRect) {
    // Starts from nothing on each pass, so without a tint colour the plot is left blank rather
    // than stale.
    auto& shapes = layer().shapeSublayers;
    shapes.clear();
    const auto tint = effectiveTintColor();
    if (!tint)
        return;
    for (const auto& line : audioRecorderPlotLines(values_, bounds().size, scale_)) {
        CAShapeLayer shape;
        // The line's x is its middle, hence the half-width shift. y1 is the smaller y and so the
        // top edge, which keeps the height positive.
        shape.path = CGPath::rectangle(
            CGRect::make(line.x - lineWidth_ / 2, line.y1, lineWidth_, line.y0 - line.y1));
        shape.fillColor = *tint;
        shapes.push_back(std::move(shape));
    }
}

AudioRecorderTimeLabel::AudioRecorderTimeLabel(CGRect frame) : UILabel(frame) {
    setText(audioRecorderTimeText(0));
}

void AudioRecorderTimeLabel::setTime(double seconds) {
    // Keeps the raw value, so time() returns what was passed even where the text shows it clamped
    // or wrapped.
    time_ = seconds;
    setText(audioRecorderTimeText(seconds));
}

std::shared_ptr<UIView> AudioRecorderButtonBase::layerView() {
    auto view = UIView::make();
    // Touches pass through these views to the button that holds them.
    view->setUserInteractionEnabled(false);
    return view;
}

void AudioRecorderButtonBase::buildLayers(const std::vector<std::shared_ptr<UIView>>& shapes) {
    backgroundLayer_ = layerView();
    backgroundLayer_->setBackgroundColor(UIColor::blackColor());
    backgroundLayer_->layer().borderColor = UIColor::whiteColor();
    addSubview(backgroundLayer_);
    for (const auto& shape : shapes)
        addSubview(shape);
    dimmingLayer_ = layerView();
    dimmingLayer_->setBackgroundColor(UIColor::blackColor());
    dimmingLayer_->setAlpha(0.7);
    dimmingLayer_->setHidden(isEnabled());
    addSubview(dimmingLayer_);
}

void AudioRecorderButtonBase::stateDidChange() {
    UIControl::stateDidChange();
    // The state can change before buildLayers has created the cover, hence the null check.
    if (dimmingLayer_)
        dimmingLayer_->setHidden(isEnabled() && !isHighlighted());
}

void AudioRecorderButtonBase::touchesBegan(const UITouches& touches, const UIEvent& event) {
    UIControl::touchesBegan(touches, event);
    dimmingLayer_->setHidden(false);
}

void AudioRecorderButtonBase::touchesEnded(const UITouches& touches, const UIEvent& event) {
    UIControl::touchesEnded(touches, event);
    // Set after the base call, so this has the last word: an enabled button loses its cover at
    // once, a disabled one stays dimmed.
    dimmingLayer_->setHidden(isEnabled());
}

void AudioRecorderButtonBase::touchesCancelled(const UITouches& touches, const UIEvent& event) {
    UIControl::touchesCancelled(touches, event);
    dimmingLayer_->setHidden(isEnabled());
}

void AudioRecorderButtonBase::layoutSubviews() {
    UIControl::layoutSubviews();
    const CGFloat w = bounds().size.width;
    backgroundLayer_->setFrame(bounds());
    // Half the width as corner radius gives a full disc only when the button is square.
    backgroundLayer_->layer().cornerRadius = w * 0.5;
    backgroundLayer_->layer().borderWidth = w / 10;
    dimmingLayer_->setFrame(bounds());
    dimmingLayer_->layer().cornerRadius = w * 0.5;
}

std::shared_ptr<AudioRecorderRecordButton> AudioRecorderRecordButton::make(CGRect frame) {
    auto button = std::make_shared<AudioRecorderRecordButton>(frame);
    button->build();
    return button;
}

void AudioRecorderRecordButton::build() {
    recordShape_ = layerView();
    recordShape_->setBackgroundColor(UIColor::rgba(1, 0, 0));
    stopShape_ = layerView();
    stopShape_->setBackgroundColor(UIColor::rgba(1, 0, 0));
    buildLayers({recordShape_, stopShape_});
    // Applies the stored state to the new shapes, so that just one of the two is visible from the
    // start.
    setIsRecording(recording_);
}

void AudioRecorderRecordButton::setIsRecording(bool recording) {
    recording_ = recording;
    recordShape_->setHidden(recording);
    stopShape_->setHidden(!recording);
    setNeedsLayout();
}

void AudioRecorderRecordButton::layoutSubviews() {
    AudioRecorderButtonBase::layoutSubviews();
    const CGFloat w = bounds().size.width;
    recordShape_->setFrame(AudioRecorderButtonGeometry::recordShape(w));
    recordShape_->layer().cornerRadius = AudioRecorderButtonGeometry::recordShapeRadius(w);
    stopShape_->setFrame(AudioRecorderButtonGeometry::stopShape(w));
    stopShape_->layer().cornerRadius = AudioRecorderButtonGeometry::stopShapeRadius(w);
}

std::shared_ptr<AudioRecorderPlayButton> AudioRecorderPlayButton::make(CGRect frame) {
    auto button = std::make_shared<AudioRecorderPlayButton>(frame);
    button->build();
    return button;
}

void AudioRecorderPlayButton::build() {
    playShape_ = UIImageView::make();
    pauseShape_ = layerView();
    pauseLeftLine_ = layerView();
    pauseLeftLine_->setBackgroundColor(UIColor::whiteColor());
    pauseRightLine_ = layerView();
    pauseRightLine_->setBackgroundColor(UIColor::whiteColor());
    // Both bars sit in one container, so hiding it switches them together. The container fills the
    // button's bounds, so the bars' frames can use button coordinates.
    pauseShape_->addSubview(pauseLeftLine_);
    pauseShape_->addSubview(pauseRightLine_);
    buildLayers({playShape_, pauseShape_});
    setIsPlaying(playing_);
}

void AudioRecorderPlayButton::setIsPlaying(bool playing) {
    playing_ = playing;
    playShape_->setHidden(playing);
    pauseShape_->setHidden(!playing);
    setNeedsLayout();
}

void AudioRecorderPlayButton::layoutSubviews() {
    AudioRecorderButtonBase::layoutSubviews();
    const CGSize size = bounds().size;
    playShape_->setFrame(bounds());
    // Filling the triangle tests sixteen points per pixel, so the image is redrawn only when the
    // size differs from the one last drawn.
    if (size != drawnFor_) {
        playShape_->setImage(
            filledPolygon(AudioRecorderButtonGeometry::playShape(size.width, size.height), size,
                          UIScreen::mainScreenScale()));
        drawnFor_ = size;
    }
    pauseShape_->setFrame(bounds());
    pauseLeftLine_->setFrame(AudioRecorderButtonGeometry::pauseLeftLine(size.width, size.height));
    pauseRightLine_->setFrame(AudioRecorderButtonGeometry::pauseRightLine(size.width, size.height));
}

std::shared_ptr<AudioRecorderDoneButton> AudioRecorderDoneButton::make(CGRect frame) {
    return std::make_shared<AudioRecorderDoneButton>(frame);
}

AudioRecorderDoneButton::AudioRecorderDoneButton(CGRect frame) : UIButton(frame) {
    setTitleColor(UIColor::grayColor(), UIControlState::disabled);
    // A new button therefore reads as "Cancel" until setIsDone(true).
    setIsDone(false);
}

void AudioRecorderDoneButton::setIsDone(bool done) {
    done_ = done;
    setTitle(VKTLocalizedString(done ? "Done" : "Cancel"));
}
