#pragma once
// Headers as a typed container whose names ignore letter case, and the factory that builds one
// from a response's header map.

#include <memory>

#include "Orvane/CaseAPI/MappableContainer.h"

namespace orvane {

class HeadersContainer : public MappableContainer {
  public:
    class Empty;

  protected:
    HeadersContainer() : MappableContainer(KeyCase::Insensitive) {}
};

template <class T>
class HeadersContainerFactory {
  public:
    virtual ~HeadersContainerFactory() = default;
    virtual std::shared_ptr<T> from(const StringMap& map) const = 0;
};

// No headers; also its own factory, which returns the one instance whatever the map.
class HeadersContainer::Empty final : public HeadersContainer,
                                      public HeadersContainerFactory<Empty> {
    struct Token {
        explicit Token() = default;
    };

  public:
    explicit Empty(Token) {}
    static const std::shared_ptr<Empty>& shared();
    static const Empty& factory() { return *shared(); }

    std::shared_ptr<Empty> from(const StringMap& map) const override;
};

// The factory of a container whose map constructor loads it.
template <class T>
class LoadingHeadersContainerFactory final : public HeadersContainerFactory<T> {
  public:
    static const LoadingHeadersContainerFactory& shared() {
        static const LoadingHeadersContainerFactory factory;
        return factory;
    }
    std::shared_ptr<T> from(const StringMap& map) const override {
        return std::make_shared<T>(map);
    }
};

}  // namespace orvane
