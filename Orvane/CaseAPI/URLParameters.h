#pragma once
// URL (query) parameters as a typed container with case-sensitive names, and the factories that
// build them from a text map or from the query part of a path.

#include <memory>
#include <string_view>

#include "Orvane/CaseAPI/MappableContainer.h"

namespace orvane {

class URLParameters : public MappableContainer {
  public:
    class Empty;

  protected:
    URLParameters() : MappableContainer(KeyCase::Sensitive) {}
};

// The query of a path as a map: everything after the one "?" split at "&", pieces of exactly
// one "=" kept verbatim (no percent-decoding), later keys replacing earlier ones. A path with no
// "?" or with more than one gives the empty map; so does any malformed piece, which is dropped.
StringMap parseQuery(std::string_view url);

template <class T>
class URLParametersFactory {
  public:
    virtual ~URLParametersFactory() = default;

    virtual std::shared_ptr<T> from(const StringMap& map) const = 0;

    // Builds T from the query part of the url.
    std::shared_ptr<T> fromUrl(std::string_view url) const { return from(parseQuery(url)); }

    // Builds T from the url's query with the given parameters laid over it (they win on equal
    // keys); without parameters, the same as fromUrl.
    std::shared_ptr<T> merge(std::string_view url,
                             const std::shared_ptr<const URLParameters>& urlParameters) const {
        if (!urlParameters) {
            return fromUrl(url);
        }
        StringMap combined = fromUrl(url)->toMap();
        for (auto& [key, value] : urlParameters->toMap()) {
            combined.insertOrAssign(key, value);
        }
        return from(combined);
    }
};

// No URL parameters; also its own factory, which returns the one instance whatever the map.
class URLParameters::Empty final : public URLParameters, public URLParametersFactory<Empty> {
    struct Token {
        explicit Token() = default;
    };

  public:
    explicit Empty(Token) {}
    static const std::shared_ptr<Empty>& shared();
    static const Empty& factory() { return *shared(); }

    std::shared_ptr<Empty> from(const StringMap& map) const override;
};

// The factory of a container that loads itself into a fresh instance.
template <class T>
class LoadingURLParametersFactory : public URLParametersFactory<T> {
  public:
    static const LoadingURLParametersFactory& shared() {
        static const LoadingURLParametersFactory factory;
        return factory;
    }
    std::shared_ptr<T> from(const StringMap& map) const override {
        auto parameters = std::make_shared<T>();
        parameters->load(map);
        return parameters;
    }
};

}  // namespace orvane
