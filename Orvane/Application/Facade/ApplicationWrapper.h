#pragma once
// The adapters that let the widget layer run on the legacy controller and screen engines: the
// application's view model over the controller (screens by id, application intents into
// application and form tasks), and a screen's view model over the screen's engine (widget-host
// intents into engine work). Their own states stay at their initial values; a screen's real
// state is its engine's.

#include <memory>

#include "Orvane/Application/Controller/ApplicationController.h"
#include "Orvane/ViewModels/WidgetViewModel.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Orvane/Widgets/View/ViewModelImpl.h"

namespace orvane {

// What a screen's wrapper needs of the screen's legacy engine; the binder of a widget-host
// screen offers it.
class WidgetHostEngine {
  public:
    virtual ~WidgetHostEngine() = default;
    // To the engine's own widget-host view model: building, refreshing and reloading the tree,
    // structure and value changes, field errors, record-list expressions.
    virtual void sendToWidgetHost(const view::IntentPtr& intent) = 0;
    // The form tasks Refresh and RefreshFinished to the engine's task sink.
    virtual void refresh() = 0;
    virtual void refreshFinished() = 0;
    // The engine's error handling, without a retry.
    virtual void onError(const ErrorPtr& error) = 0;
    virtual ApplicationTaskSink& applicationTaskSink() = 0;
    virtual std::shared_ptr<view::DataPageCache> dataPageCache() const = 0;
    virtual void clearDataPageCache() = 0;
    // The root of the engine's widget tree (null before one is built) and its widget host's state.
    virtual view::WidgetPtr rootWidget() const = 0;
    virtual view::ViewStatePtr widgetHostState() const = 0;
};

class ViewWrapper final : public view::ViewModelImpl<view::WidgetHostState>,
                          public view::WidgetHostReader {
  public:
    ViewWrapper(Injector& injector, std::shared_ptr<WidgetHostEngine> engine);

    const std::shared_ptr<WidgetHostEngine>& engine() const { return engine_; }
    void onIntent(const view::IntentPtr& intent) override;
    void onError(const ErrorPtr& error) override { engine_->onError(error); }
    std::shared_ptr<view::DataPageCache> dataPageCache() const override {
        return engine_->dataPageCache();
    }
    void clearDataPageCache() override { engine_->clearDataPageCache(); }
    view::WidgetPtr hostRootWidget() const override { return engine_->rootWidget(); }
    view::ViewStatePtr widgetHostState() const override { return engine_->widgetHostState(); }

  private:
    std::shared_ptr<WidgetHostEngine> engine_;
};

class ApplicationWrapper final : public view::ViewModelImpl<view::ApplicationState>,
                                 public view::ApplicationViewModel {
  public:
    // Reads the shell and form binders now; the controller makes both when it is made.
    ApplicationWrapper(Injector& injector, std::shared_ptr<core::Application> legacyApp);

    // A new view on every call: the form screen's over the one form wrapper, any other over a
    // new wrapper of the screen's engine. IllegalArgumentException "Missing view" for a screen
    // in no stack; a precondition failure for an id that names no legacy screen.
    std::shared_ptr<view::View> screen(const view::IdRef& id) override;
    void onIntent(const view::IntentPtr& intent) override;
    // To the navigation shell, without a task to retry.
    void onError(const ErrorPtr& error) override;
    std::shared_ptr<view::DataPageCache> dataPageCache() const override { return nullptr; }
    void clearDataPageCache() override {}

  private:
    std::weak_ptr<Injector> injector_;
    std::shared_ptr<core::Application> legacyApp_;
    std::shared_ptr<ApplicationShellStackBinder> applicationView_;
    std::shared_ptr<FormStackBinder> formView_;
    std::shared_ptr<ViewWrapper> formWrapper_;
};

}  // namespace orvane
