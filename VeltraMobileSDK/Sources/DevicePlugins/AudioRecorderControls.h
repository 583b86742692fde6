#pragma once
// The audio recorder screen's views: the scrolling level plot, the elapsed-time label and the
// record, play and done buttons. Their layers are views of their own here (a disc is a view with
// round corners); what they draw is worked out by the pure geometry functions below. Main thread
// only.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIControl.h"

// One device-pixel line of the plot: at x, from y0 down to y1.
struct AudioRecorderPlotLine {
    double x = 0;
    double y0 = 0;
    double y1 = 0;
    bool operator==(const AudioRecorderPlotLine&) const = default;
};

// The plot's geometry: a level in decibels as a linear amplitude (1 at 0 dB and above), and the
// lines of the newest values that fit one per device-pixel column of the bounds.
double audioRecorderPlotLevel(float decibels);
std::vector<AudioRecorderPlotLine> audioRecorderPlotLines(const std::deque<double>& values,
                                                          CGSize bounds, double scale);
// "HH:MM:SS" of whole seconds, hours counted modulo 24.
std::string audioRecorderTimeText(double seconds);

// The buttons' shapes for a width w and height h.
struct AudioRecorderButtonGeometry {
    // The record button's disc and the stop shape's square, with their corner radii.
    static CGRect recordShape(CGFloat w);
    static CGFloat recordShapeRadius(CGFloat w);
    static CGRect stopShape(CGFloat w);
    static CGFloat stopShapeRadius(CGFloat w);
    // The play triangle's corners and the two pause bars.
    static std::vector<CGPoint> playShape(CGFloat w, CGFloat h);
    static CGRect pauseLeftLine(CGFloat w, CGFloat h);
    static CGRect pauseRightLine(CGFloat w, CGFloat h);
};

class AudioRecorderPlot : public UIView {
  public:
    AudioRecorderPlot(CGRect frame = CGRectZero);
    std::string kind() const override { return "AudioRecorderPlot"; }

    void addPowerLevel(float decibels);
    // Empties the plot and redraws it.
    void removeAllValues();
    const std::deque<double>& values() const { return values_; }
    std::size_t maxValues() const { return maxValues_; }

    void layoutSubviews() override;
    void draw(CGRect rect) override;

  private:
    double scale_;
    double lineWidth_;
    std::deque<double> values_;
    std::size_t maxValues_;
};

class AudioRecorderTimeLabel : public UILabel {
  public:
    AudioRecorderTimeLabel(CGRect frame = CGRectZero);
    std::string kind() const override { return "AudioRecorderTimeLabel"; }

    double time() const { return time_; }
    void setTime(double seconds);

  private:
    double time_ = 0;
};

// The black disc with a white ring and a dimming cover that record and play buttons share.
class AudioRecorderButtonBase : public UIControl {
  public:
    // Shown while disabled or pressed.
    bool isDimmed() const { return !dimmingLayer_->isHidden(); }

    void touchesBegan(const UITouches& touches, const UIEvent& event) override;
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouches& touches, const UIEvent& event) override;
    void layoutSubviews() override;

  protected:
    using UIControl::UIControl;
    // The dimming follows the enabled flag.
    void stateDidChange() override;
    // Adds the layers, in their order from the bottom; the shapes go between the background and
    // the dimming cover.
    void buildLayers(const std::vector<std::shared_ptr<UIView>>& shapes);
    static std::shared_ptr<UIView> layerView();

    std::shared_ptr<UIView> backgroundLayer_;
    std::shared_ptr<UIView> dimmingLayer_;
};

class AudioRecorderRecordButton : public AudioRecorderButtonBase {
  public:
    static std::shared_ptr<AudioRecorderRecordButton> make(CGRect frame = CGRectZero);
    explicit AudioRecorderRecordButton(CGRect frame) : AudioRecorderButtonBase(frame) {}
    std::string kind() const override { return "AudioRecorderRecordButton"; }

    bool isRecording() const { return recording_; }
    void setIsRecording(bool recording);
    void layoutSubviews() override;

  private:
    void build();

    bool recording_ = false;
    std::shared_ptr<UIView> recordShape_;
    std::shared_ptr<UIView> stopShape_;
};

class AudioRecorderPlayButton : public AudioRecorderButtonBase {
  public:
    static std::shared_ptr<AudioRecorderPlayButton> make(CGRect frame = CGRectZero);
    explicit AudioRecorderPlayButton(CGRect frame) : AudioRecorderButtonBase(frame) {}
    std::string kind() const override { return "AudioRecorderPlayButton"; }

    bool isPlaying() const { return playing_; }
    void setIsPlaying(bool playing);
    void layoutSubviews() override;

  private:
    void build();

    bool playing_ = false;
    std::shared_ptr<UIImageView> playShape_;
    std::shared_ptr<UIView> pauseShape_;
    std::shared_ptr<UIView> pauseLeftLine_;
    std::shared_ptr<UIView> pauseRightLine_;
    CGSize drawnFor_;
};

class AudioRecorderDoneButton : public UIButton {
  public:
    static std::shared_ptr<AudioRecorderDoneButton> make(CGRect frame = CGRectZero);
    explicit AudioRecorderDoneButton(CGRect frame);
    std::string kind() const override { return "AudioRecorderDoneButton"; }

    bool isDone() const { return done_; }
    // "Done" when done, else "Cancel".
    void setIsDone(bool done);

  private:
    bool done_ = false;
};
