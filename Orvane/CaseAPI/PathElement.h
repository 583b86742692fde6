#pragma once
// A REST API declared as a tree: one PathElement per path position, whose leaves are typed
// operations, one interface per HTTP method (HttpLeaves.h). An element reaches its named children
// through `children()`, and a Parametrized element takes one more segment as a parameter (an id).
// Paths taken from server data resolve with findPathLeaf and are called with the operations by
// path. Elements live in shared_ptr.
//
// A leaf operation returns a lazy task that must not need its node: it holds whatever it uses,
// so that `root->cases()->id(x)->get(...)` may be awaited after the nodes are gone.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Orvane/CaseAPI/Response.h"
#include "Orvane/CaseAPI/Serialization.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

class PathElement : public std::enable_shared_from_this<PathElement> {
  public:
    using Children = OrderedMap<std::string, std::shared_ptr<PathElement>>;

    PathElement() = default;
    PathElement(const PathElement&) = delete;
    PathElement& operator=(const PathElement&) = delete;
    virtual ~PathElement() = default;

    // The named children by the exact text of their segment; none here.
    virtual const Children& children() const;

    // The element that the path names below this one, or null. The query is cut off at the first
    // "?", the rest split at "/", blank segments skipped; each segment selects a named child,
    // else, at a Parametrized element, the child for that parameter. No decoding, no trimming.
    std::shared_ptr<PathElement> findPathLeaf(std::string_view path) const;

    // The operations by path. They complete with HttpFailure 404 when
    // the path names nothing and 405 when the element named does not answer the method; the
    // leaf's URL parameters come from the path's query with `urlParameters` laid over it, and a
    // missing required one throws before anything is sent. R and RespH must be the leaf's own
    // result types (TypeCastException otherwise).
    template <class R, class RespH>
    Task<Response<R, RespH>> getByPath(
        std::string path, std::shared_ptr<const HeadersContainer> headers,
        std::shared_ptr<const URLParameters> urlParameters = nullptr) const;
    template <class R, class RespH, class B>
    Task<Response<R, RespH>> postByPath(
        std::string path, B body, std::shared_ptr<const HeadersContainer> headers,
        std::shared_ptr<const URLParameters> urlParameters = nullptr) const;
    template <class R, class RespH, class B>
    Task<Response<R, RespH>> patchByPath(
        std::string path, B body, std::shared_ptr<const HeadersContainer> headers,
        std::shared_ptr<const URLParameters> urlParameters = nullptr) const;
};

// A children map built at most once, on first use, also when first read from two threads.
class LazyChildren {
  public:
    template <class Build>
    const PathElement::Children& get(Build&& build) const {
        std::call_once(once_, [&] { children_ = build(); });
        return children_;
    }

  private:
    mutable std::once_flag once_;
    mutable PathElement::Children children_;
};

// An element with a parameter position, seen without its child type.
class ParametrizedElement {
  public:
    virtual ~ParametrizedElement() = default;
    virtual std::shared_ptr<PathElement> invokeElement(const std::string& parameter) const = 0;
};

template <class Child>
class Parametrized : public ParametrizedElement {
  public:
    using ParameterChild = Child;

    // The child for one segment's value.
    virtual std::shared_ptr<Child> invoke(std::string parameter) const = 0;

    std::shared_ptr<PathElement> invokeElement(const std::string& parameter) const final {
        return invoke(parameter);
    }
};

template <class Child>
class IDParametrized : public Parametrized<Child> {
  public:
    virtual std::shared_ptr<Child> id(std::string id) const { return this->invoke(std::move(id)); }
};

// ---------------------------------------------------------------------------------------------
// Leaves. A node answers a method by implementing its interface: the descriptor and the
// operation. The "Of" bases carry only what an operation by path knows statically (the result
// types, and the body type), and a marker tells "answers the method" apart from "answers it with
// other types".

class HttpGetLeaf {
  public:
    virtual ~HttpGetLeaf() = default;
};
class HttpPostLeaf {
  public:
    virtual ~HttpPostLeaf() = default;
};
class HttpPatchLeaf {
  public:
    virtual ~HttpPatchLeaf() = default;
};

namespace detail {
// The leaf's own request headers; a container of another class is a caller's type error.
template <class RH>
std::shared_ptr<const RH> requestHeadersAs(std::shared_ptr<const HeadersContainer> headers) {
    auto typed = std::dynamic_pointer_cast<const RH>(std::move(headers));
    if (!typed) {
        throw TypeCastException("The request headers are not a " + simpleTypeName(typeid(RH)));
    }
    return typed;
}
}  // namespace detail

template <class R, class RespH>
class HttpGetOf : public HttpGetLeaf {
  public:
    virtual Task<Response<R, RespH>> getAt(
        std::string_view path, std::shared_ptr<const HeadersContainer> headers,
        const std::shared_ptr<const URLParameters>& urlParameters) const = 0;
};

template <class B, class R, class RespH>
class HttpPostOf : public HttpPostLeaf {
  public:
    virtual Task<Response<R, RespH>> postAt(
        std::string_view path, B body, std::shared_ptr<const HeadersContainer> headers,
        const std::shared_ptr<const URLParameters>& urlParameters) const = 0;
};

template <class B, class R, class RespH>
class HttpPatchOf : public HttpPatchLeaf {
  public:
    virtual Task<Response<R, RespH>> patchAt(
        std::string_view path, B body, std::shared_ptr<const HeadersContainer> headers,
        const std::shared_ptr<const URLParameters>& urlParameters) const = 0;
};

template <class P, class R, class RH, class RespH>
class HttpGet : public HttpGetOf<R, RespH> {
  public:
    using GetSerialization = Serialization<P, Empty, R, RH, RespH>;

    virtual const GetSerialization& getSerialization() const = 0;
    virtual Task<Response<R, RespH>> get(std::shared_ptr<const P> urlParameters,
                                         std::shared_ptr<const RH> headers) const = 0;

    Task<Response<R, RespH>> get(std::shared_ptr<const P> urlParameters)
        const requires std::is_same_v<RH, HeadersContainer::Empty> {
        return get(std::move(urlParameters), HeadersContainer::Empty::shared());
    }
    Task<Response<R, RespH>> get() const requires std::is_same_v<P, URLParameters::Empty> &&
        std::is_same_v<RH, HeadersContainer::Empty> &&
        std::is_same_v<RespH, HeadersContainer::Empty> {
        return get(URLParameters::Empty::shared(), HeadersContainer::Empty::shared());
    }

  private:
    Task<Response<R, RespH>> getAt(
        std::string_view path, std::shared_ptr<const HeadersContainer> headers,
        const std::shared_ptr<const URLParameters>& urlParameters) const final {
        auto parameters = getSerialization().urlParameter().merge(path, urlParameters);
        return get(std::move(parameters), detail::requestHeadersAs<RH>(std::move(headers)));
    }
};

template <class P, class R, class RH, class RespH>
class HttpDelete {
  public:
    using DeleteSerialization = Serialization<P, Empty, R, RH, RespH>;

    virtual ~HttpDelete() = default;
    virtual const DeleteSerialization& deleteSerialization() const = 0;
    virtual Task<Response<R, RespH>> delete_(std::shared_ptr<const P> urlParameters,
                                             std::shared_ptr<const RH> headers) const = 0;

    Task<Response<R, RespH>> delete_(std::shared_ptr<const P> urlParameters)
        const requires std::is_same_v<RH, HeadersContainer::Empty> {
        return delete_(std::move(urlParameters), HeadersContainer::Empty::shared());
    }
    Task<Response<R, RespH>> delete_() const requires std::is_same_v<P, URLParameters::Empty> &&
        std::is_same_v<RH, HeadersContainer::Empty> &&
        std::is_same_v<RespH, HeadersContainer::Empty> {
        return delete_(URLParameters::Empty::shared(), HeadersContainer::Empty::shared());
    }
};

template <class P, class B, class R, class RH, class RespH>
class HttpPost : public HttpPostOf<B, R, RespH> {
  public:
    using PostSerialization = Serialization<P, B, R, RH, RespH>;

    virtual const PostSerialization& postSerialization() const = 0;
    virtual Task<Response<R, RespH>> post(std::shared_ptr<const P> urlParameters, B body,
                                          std::shared_ptr<const RH> headers) const = 0;

    Task<Response<R, RespH>> post(B body) const requires std::is_same_v<P, URLParameters::Empty> &&
        std::is_same_v<RH, HeadersContainer::Empty> {
        return post(URLParameters::Empty::shared(), std::move(body),
                    HeadersContainer::Empty::shared());
    }
    Task<Response<R, RespH>> post(B body, std::shared_ptr<const RH> headers)
        const requires std::is_same_v<P, URLParameters::Empty> {
        return post(URLParameters::Empty::shared(), std::move(body), std::move(headers));
    }

  private:
    Task<Response<R, RespH>> postAt(
        std::string_view path, B body, std::shared_ptr<const HeadersContainer> headers,
        const std::shared_ptr<const URLParameters>& urlParameters) const final {
        auto parameters = postSerialization().urlParameter().merge(path, urlParameters);
        return post(std::move(parameters), std::move(body),
                    detail::requestHeadersAs<RH>(std::move(headers)));
    }
};

template <class P, class B, class R, class RH, class RespH>
class HttpPut {
  public:
    using PutSerialization = Serialization<P, B, R, RH, RespH>;

    virtual ~HttpPut() = default;
    virtual const PutSerialization& putSerialization() const = 0;
    virtual Task<Response<R, RespH>> put(std::shared_ptr<const P> urlParameters, B body,
                                         std::shared_ptr<const RH> headers) const = 0;
};

template <class P, class B, class R, class RH, class RespH>
class HttpPatch : public HttpPatchOf<B, R, RespH> {
  public:
    using PatchSerialization = Serialization<P, B, R, RH, RespH>;

    virtual const PatchSerialization& patchSerialization() const = 0;
    virtual Task<Response<R, RespH>> patch(std::shared_ptr<const P> urlParameters, B body,
                                           std::shared_ptr<const RH> headers) const = 0;

  private:
    Task<Response<R, RespH>> patchAt(
        std::string_view path, B body, std::shared_ptr<const HeadersContainer> headers,
        const std::shared_ptr<const URLParameters>& urlParameters) const final {
        auto parameters = patchSerialization().urlParameter().merge(path, urlParameters);
        return patch(std::move(parameters), std::move(body),
                     detail::requestHeadersAs<RH>(std::move(headers)));
    }
};

// ---------------------------------------------------------------------------------------------
// Operations by path.

namespace detail {
// The leaf of `path` as the typed base Of, or the 404/405 failure.
template <class Of, class Marker, class R, class RespH>
std::variant<const Of*, Response<R, RespH>> pathLeaf(const std::shared_ptr<PathElement>& leaf) {
    if (!leaf) {
        return Response<R, RespH>(HttpFailure(404));
    }
    if (dynamic_cast<const Marker*>(leaf.get()) == nullptr) {
        return Response<R, RespH>(HttpFailure(405));
    }
    const auto* typed = dynamic_cast<const Of*>(leaf.get());
    if (typed == nullptr) {
        throw TypeCastException("The leaf " + simpleTypeName(typeid(*leaf)) +
                                " answers with other types than asked for");
    }
    return typed;
}
}  // namespace detail

template <class R, class RespH>
Task<Response<R, RespH>> PathElement::getByPath(
    std::string path, std::shared_ptr<const HeadersContainer> headers,
    std::shared_ptr<const URLParameters> urlParameters) const {
    auto leaf = findPathLeaf(path);
    auto found = detail::pathLeaf<HttpGetOf<R, RespH>, HttpGetLeaf, R, RespH>(leaf);
    if (auto* failure = std::get_if<Response<R, RespH>>(&found)) {
        return readyTask(std::move(*failure));
    }
    return std::get<0>(found)->getAt(path, std::move(headers), urlParameters);
}

template <class R, class RespH, class B>
Task<Response<R, RespH>> PathElement::postByPath(
    std::string path, B body, std::shared_ptr<const HeadersContainer> headers,
    std::shared_ptr<const URLParameters> urlParameters) const {
    auto leaf = findPathLeaf(path);
    auto found = detail::pathLeaf<HttpPostOf<B, R, RespH>, HttpPostLeaf, R, RespH>(leaf);
    if (auto* failure = std::get_if<Response<R, RespH>>(&found)) {
        return readyTask(std::move(*failure));
    }
    return std::get<0>(found)->postAt(path, std::move(body), std::move(headers), urlParameters);
}

template <class R, class RespH, class B>
Task<Response<R, RespH>> PathElement::patchByPath(
    std::string path, B body, std::shared_ptr<const HeadersContainer> headers,
    std::shared_ptr<const URLParameters> urlParameters) const {
    auto leaf = findPathLeaf(path);
    auto found = detail::pathLeaf<HttpPatchOf<B, R, RespH>, HttpPatchLeaf, R, RespH>(leaf);
    if (auto* failure = std::get_if<Response<R, RespH>>(&found)) {
        return readyTask(std::move(*failure));
    }
    return std::get<0>(found)->patchAt(path, std::move(body), std::move(headers), urlParameters);
}

}  // namespace orvane
