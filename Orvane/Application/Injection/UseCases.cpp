/*
 * Expands the use-case lists into four group classes whose getters read lazily made members. Each
 * list is applied three times per class, for fields, initializers and getters, so an entry added
 * to a list gets all three. Binding wraps a factory in a lambda that locks the Injector, where
 * needed, and looks the factory up only when the lambda runs. UseCasesImpl builds the four groups
 * over one shared set of factories.
 */
#include "Orvane/Application/Injection/UseCases.h"

#include <string>

namespace orvane {

namespace {

// The factory of one member, bound to the Injector where it takes one. The Injector is held
// weakly: the registry lives in the Injector's own cell.
template <class T>
class Binding {
  public:
    // weak_from_this() is empty unless a shared_ptr already owns the Injector, so the registry
    // can't be built in the Injector's constructor.
    Binding(Injector& injector, std::shared_ptr<const UseCaseFactories> factories, const char* name)
        : injector_(injector.weak_from_this()), factories_(std::move(factories)), name_(name) {}

    template <class F>
    typename LazyMember<T>::Factory withInjector(F UseCaseFactories::*factory) const {
        // Copies the whole Binding, since the macros create it as a temporary that is gone before
        // the lambda runs.
        return [*this, factory]() -> std::shared_ptr<T> {
            // The temporary shared_ptr lives until the return value is made, which keeps the
            // Injector alive while the factory runs.
            return requiredFactory(factory)(*lockInjector());
        };
    }
    template <class F>
    typename LazyMember<T>::Factory withoutInjector(F UseCaseFactories::*factory) const {
        return [*this, factory]() -> std::shared_ptr<T> { return requiredFactory(factory)(); };
    }
    // The variant is chosen from the server mode when the member is first read.
    template <class F>
    typename LazyMember<T>::Factory byMode(F UseCaseFactories::*skyramp,
                                           F UseCaseFactories::*aurivo) const {
        return [*this, skyramp, aurivo]() -> std::shared_ptr<T> {
            std::shared_ptr<Injector> injector = lockInjector();
            // Only the chosen variant is checked, so an empty one for the other mode goes
            // unnoticed.
            return requiredFactory(injector->skyramp() ? skyramp : aurivo)(*injector);
        };
    }

  private:
    std::shared_ptr<Injector> lockInjector() const {
        std::shared_ptr<Injector> injector = injector_.lock();
        // This call must not return, as callers dereference the result unchecked.
        if (!injector)
            failInjectorGone();
        return injector;
    }
    template <class F>
    const F& requiredFactory(F UseCaseFactories::*factory) const {
        // Checked here because an empty std::function would throw without naming the use case.
        if (!factories_ || !((*factories_).*factory))
            failMissingFactory(name_);
        return (*factories_).*factory;
    }

    std::weak_ptr<Injector> injector_;
    std::shared_ptr<const UseCaseFactories> factories_;
    // Not owned: it points to the literal made by #Type.
    const char* name_;
};

#define ORVANE_BIND_WITH_INJECTOR(Type, member) \
    Binding<Type>(injector, factories, #Type).withInjector(&UseCaseFactories::member)
#define ORVANE_BIND_WITHOUT_INJECTOR(Type, member) \
    Binding<Type>(injector, factories, #Type).withoutInjector(&UseCaseFactories::member)
#define ORVANE_BIND_BY_MODE(Type, member)     \
    Binding<Type>(injector, factories, #Type) \
        .byMode(&UseCaseFactories::member##Skyramp, &UseCaseFactories::member##Aurivo)

#define ORVANE_MEMBER_FIELD(Type, member, how) LazyMember<Type> member##_;
// The leading comma continues the list after UseCases::Base(). With BY_MODE, fetchCase binds
// fetchCaseSkyramp and fetchCaseAurivo.
#define ORVANE_MEMBER_INIT(Type, member, how) , member##_(ORVANE_BIND_##how(Type, member))
#define ORVANE_MEMBER_GET(Type, member, how)        \
    std::shared_ptr<Type> member() const override { \
        return member##_.get();                     \
    }

#define ORVANE_GROUP_IMPL(Impl, Base, LIST)                                                \
    class Impl final : public UseCases::Base {                                             \
      public:                                                                              \
        Impl(Injector& injector, const std::shared_ptr<const UseCaseFactories>& factories) \
            : UseCases::Base() LIST(ORVANE_MEMBER_INIT) {}                                 \
        LIST(ORVANE_MEMBER_GET)                                                            \
                                                                                           \
      private:                                                                             \
        LIST(ORVANE_MEMBER_FIELD)                                                          \
    };

ORVANE_GROUP_IMPL(WidgetHostImpl, WidgetHost, ORVANE_WIDGET_HOST_USE_CASES)
ORVANE_GROUP_IMPL(WidgetImpl, Widget, ORVANE_WIDGET_USE_CASES)
ORVANE_GROUP_IMPL(CommonImpl, Common, ORVANE_COMMON_USE_CASES)
ORVANE_GROUP_IMPL(FormImpl, Form, ORVANE_FORM_USE_CASES)

}  // namespace

UseCasesImpl::UseCasesImpl(Injector& injector, std::shared_ptr<const UseCaseFactories> factories)
    : widgetHost_(std::make_unique<WidgetHostImpl>(injector, factories)),
      widget_(std::make_unique<WidgetImpl>(injector, factories)),
      common_(std::make_unique<CommonImpl>(injector, factories)),
      form_(std::make_unique<FormImpl>(injector, factories)) {}

}  // namespace orvane
