#pragma once
// Turning a case response into a screen's widgets: the visitor's tree (ParseWidget), its widgets
// with their value dependencies and the first values of their expressions (BuildWidget), both
// off the main thread (BuildRootWidget), and expressions evaluated over a tree
// (ProcessExpression).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/Widgets/Tree/WidgetVisitor.h"

namespace orvane {

class UrlResolver;

// What every visit of this engine lends the widget visitor: the host screen, the engine's id
// counter, its log, its server mode, case links from the URL resolver and "@ENV" values.
class WidgetEnvironmentSource {
  public:
    explicit WidgetEnvironmentSource(Injector& injector);
    widgets::WidgetEnvironment environment(const ViewId& hostId) const;

  private:
    std::weak_ptr<Injector> injector_;
    Injected<UrlResolver> urlResolver_;
    Injected<UseCases> useCases_;
};

class ParseWidgetImpl final : public ParseWidget {
  public:
    explicit ParseWidgetImpl(Injector& injector) : environment_(injector) {}
    Task<widgets::WidgetTreeRef> invoke(ViewId viewId, ZTCaseResponse response) const override;

  private:
    WidgetEnvironmentSource environment_;
};

class BuildWidgetImpl final : public BuildWidget {
  public:
    explicit BuildWidgetImpl(Injector& injector)
        : injector_(injector.weak_from_this()), useCases_(injector.inject<UseCases>()) {}
    Task<Result> invoke(widgets::WidgetTreeRef tree) const override;
    // The same, at once on the calling thread.
    Result build(const widgets::WidgetTree& tree) const;

  private:
    std::weak_ptr<Injector> injector_;
    Injected<UseCases> useCases_;
};

class BuildRootWidgetImpl final : public BuildRootWidget {
  public:
    explicit BuildRootWidgetImpl(Injector& injector)
        : dispatchers_(injector.inject<DispatcherProvider>()),
          useCases_(injector.inject<UseCases>()) {}
    Task<BuildWidget::Result> invoke(ViewId viewId, ZTCaseResponse response) const override;

  private:
    Injected<DispatcherProvider> dispatchers_;
    Injected<UseCases> useCases_;
};

class ProcessExpressionImpl final : public ProcessExpression {
  public:
    // The current text of a field the expression reads, by its full property name; none when no
    // field carries it.
    using FieldValue = std::function<std::optional<std::string>(const std::string& name)>;

    bool evaluate(const WidgetPtr& widget, const widgets::Expression& expression,
                  const widgets::ExpressionArguments& values = {}) const override;
    // The result with the fields looked up through `fieldValue`.
    static bool evaluate(const widgets::Expression& expression,
                         const widgets::ExpressionArguments& values, const FieldValue& fieldValue);
};

// The property name an expression argument reads: behind the expression's context path and a
// "." when it has one.
std::string argumentPath(const widgets::Expression& expression, const std::string& argument);

}  // namespace orvane
