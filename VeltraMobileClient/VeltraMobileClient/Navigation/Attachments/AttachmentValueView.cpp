#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentValueView.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentSelection.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

std::shared_ptr<AttachmentValueView> AttachmentValueView::make(
    Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate) {
    auto view = std::make_shared<AttachmentValueView>(std::move(config), std::move(layoutDelegate));
    view->setUp();
    return view;
}

AttachmentValueView::AttachmentValueView(Config config,
                                         std::weak_ptr<LayoutUpdateDelegate> layoutDelegate)
    : UIView(CGRectZero),
      config_(std::move(config)),
      layoutDelegate_(std::move(layoutDelegate)),
      iconView_(AttachmentIconView::make(AttachmentIconView::Empty{})),
      nameView_(TextValueView::make({})) {
    veltra::checkOnMainThread();
    setAccessibilityIdentifier("vka_attachment_value");
    cancelButton_->setAccessibilityIdentifier("vka_attachment_value_cancel");
    styleCancelMark(*cancelButton_);
}

void AttachmentValueView::setUp() {
    std::weak_ptr<AttachmentValueView> weak =
        std::static_pointer_cast<AttachmentValueView>(shared_from_this());
    const auto select = [weak](auto& tap) {
        if (tap.state() != UIGestureRecognizerState::ended)
            return;  // a tap reports its start too
        if (auto view = weak.lock())
            view->selectPerformed();
    };
    tapRecognizer_ = std::make_shared<UITapGestureRecognizer>(select);
    nameTapRecognizer_ = std::make_shared<UITapGestureRecognizer>(select);
    cancelButton_->addTarget(weak, "cancelPerformed", UIControlEvent::touchUpInside,
                             [weak](UIControl&) {
                                 if (auto view = weak.lock())
                                     view->cancelPerformed();
                             });
    if (config_.changeSources && config_.changeSources->valueChangedSource) {
        config_.changeSources->valueChangedSource->subscribeForPropertyChange(
            [weak](const std::string& name) {
                auto view = weak.lock();
                auto delegate = view ? view->layoutDelegate_.lock() : nullptr;
                if (!delegate)
                    return;  // no list to lay out: the name stays
                delegate->performLayoutUpdate([weak, name] {
                    if (auto shown = weak.lock())
                        shown->configure(name);
                });
            });
    }
    if (config_.progressChangedSource)
        config_.progressChangedSource->subscribeForPropertyChange(
            [weak](const Config::Progress& progress) {
                if (auto view = weak.lock())
                    view->progressChanged(progress);
            });
    configure(config_.name);
}

void AttachmentValueView::configure(const std::string& name) {
    veltra::checkOnMainThread();
    removeGestureRecognizer(tapRecognizer_);
    nameView_->removeGestureRecognizer(nameTapRecognizer_);
    iconView_->removeFromSuperview();
    nameView_->removeFromSuperview();
    cancelButton_->removeFromSuperview();
    if (!name.empty()) {
        iconView_->setState(AttachmentIconView::File{name});
        ::addSubview(*this, iconView_, 44, 44,
                     {Constraint::equal(NSLayoutAttribute::leading),
                      Constraint::equal(NSLayoutAttribute::top),
                      Constraint::equal(NSLayoutAttribute::bottom)});
        layOutName(false);
        addGestureRecognizer(tapRecognizer_);
        nameView_->addGestureRecognizer(nameTapRecognizer_);
    } else {
        ::addSubview(*this, nameView_, {}, {}, Constraint::allEdges());
    }
    nameView_->setValue(name);
    nameView_->setLinkRange(std::nullopt);
    nameView_->updateAttributedText();
}

void AttachmentValueView::layOutName(bool withCancelButton) {
    nameView_->removeFromSuperview();
    cancelButton_->removeFromSuperview();
    std::vector<Constraint> name = {
        Constraint::equal(NSLayoutAttribute::leading,
                          anchorOf(*iconView_, NSLayoutAttribute::trailing), 8),
        Constraint::equal(NSLayoutAttribute::centerY)};
    if (withCancelButton) {
        ::addSubview(*this, cancelButton_, 30, 44,
                     {Constraint::equal(NSLayoutAttribute::trailing),
                      Constraint::equal(NSLayoutAttribute::centerY)});
        name.push_back(Constraint::equal(NSLayoutAttribute::trailing,
                                         anchorOf(*cancelButton_, NSLayoutAttribute::leading)));
    } else {
        name.push_back(Constraint::equal(NSLayoutAttribute::trailing));
    }
    ::addSubview(*this, nameView_, {}, {}, name);
}

void AttachmentValueView::progressChanged(const Config::Progress& progress) {
    veltra::checkOnMainThread();
    if (const auto* downloading = std::get_if<Config::Downloading>(&progress)) {
        if (!cancelButton_->superview())
            layOutName(true);
        iconView_->setState(AttachmentIconView::Progress{downloading->percent});
    } else if (const auto* finished = std::get_if<Config::Finished>(&progress)) {
        layOutName(false);
        iconView_->setState(AttachmentIconView::File{finished->path});
    } else if (std::holds_alternative<Config::Error>(progress)) {
        layOutName(false);
        iconView_->setState(AttachmentIconView::Error{});
        VKTLogError(errorLogMessage);
    }
}

void AttachmentValueView::selectPerformed() {
    veltra::checkOnMainThread();
    if (config_.selectAction)
        config_.selectAction();
}

void AttachmentValueView::cancelPerformed() {
    veltra::checkOnMainThread();
    if (config_.cancelAction)
        config_.cancelAction();
}

namespace AttachmentFieldValueBuilder {

AttachmentValueViewConfig::Progress progress(const orvane::view::AttachmentState::Status& status) {
    using orvane::view::AttachmentState;
    using Config = AttachmentValueViewConfig;
    if (const auto* downloading = std::get_if<AttachmentState::Downloading>(&status))
        return Config::Downloading{downloading->progress};
    if (const auto* ready = std::get_if<AttachmentState::Ready>(&status))
        return ready->filePath.empty() ? Config::Progress(Config::Initial{})
                                       : Config::Progress(Config::Finished{ready->filePath});
    return Config::Error{};
}

FieldViewField field(const std::shared_ptr<orvane::view::AttachmentWidget>& widget,
                     const std::shared_ptr<GadgetContext>& context,
                     std::optional<FieldChangeSources> changeSources) {
    using orvane::view::AttachmentState;
    using Progress = AttachmentValueViewConfig::Progress;
    // Every new state object counts as a new status.
    auto source = PropertyChangedSource<Progress>::make<orvane::view::WidgetStatePtr>(
        widget,
        [](const orvane::view::Widget& watched) -> std::optional<orvane::view::WidgetStatePtr> {
            return watched.state();
        },
        [](const orvane::view::Widget&,
           const orvane::view::WidgetStatePtr& state) -> std::optional<Progress> {
            const auto* attachment = dynamic_cast<const AttachmentState*>(state.get());
            if (!attachment)
                return std::nullopt;
            return progress(attachment->status);
        });
    const auto state = widget->state();
    std::weak_ptr<orvane::view::AttachmentWidget> weakWidget = widget;
    std::weak_ptr<GadgetContext> weakContext = context;
    AttachmentValueViewConfig config;
    config.name = state->value;
    config.selectAction = [weakWidget, weakContext] {
        auto shown = weakWidget.lock();
        auto sender = weakContext.lock();
        if (!shown || !sender)
            return;
        if (auto* cell = dynamic_cast<FormCell*>(sender.get()))
            selectAttachmentFile(*cell, *shown);
        else if (auto* presenter = dynamic_cast<ComposedPresenter*>(sender.get()))
            selectAttachmentFile(*presenter, *shown);
    };
    config.cancelAction = [weakWidget] {
        if (auto shown = weakWidget.lock())
            cancelAttachmentDownloadIfNeeded(*shown);
    };
    config.changeSources = std::move(changeSources);
    config.progressChangedSource = std::move(source);
    return {state->label, std::move(config)};
}

}  // namespace AttachmentFieldValueBuilder
