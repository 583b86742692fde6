/*
 * Maps response and request headers to typed properties and back through registers that each
 * container creates for itself. A register is made by a member initialiser, which ties a property
 * name to a header name; the constructor body then fills it, either from given values or by
 * loading a header map. That order matters, because setting or loading needs the registers to
 * exist already. Containers with a single text header share one register in a base template, and
 * each gives it its own accessor names.
 */
#pragma once
// The case API's typed headers. Names match without regard to letter case; a required header
// missing from a response fails its loading with MissingRequiredPropertyException.

#include <optional>
#include <string>

#include "Orvane/CaseAPI/HeadersContainer.h"

namespace orvane {

// Response headers of an attachment download.
class ContentContainer final : public HeadersContainer {
  public:
    using Factory = LoadingHeadersContainerFactory<ContentContainer>;

    // The registers are built by their member initialisers before this body runs, so the setters
    // find them ready. The three values are all strings, so a swapped pair of arguments would
    // still compile.
    ContentContainer(std::string contentDisposition, std::string contentType,
                     std::string contentTransferEncoding) {
        setContentDisposition(std::move(contentDisposition));
        setContentType(std::move(contentType));
        setContentTransferEncoding(std::move(contentTransferEncoding));
    }
    // Loading has to happen in this body and not in a base constructor, where the registers below
    // would not exist yet.
    explicit ContentContainer(const StringMap& map) { load(map); }

    const std::string& contentDisposition() const { return contentDisposition_.get(); }
    void setContentDisposition(std::string value) { contentDisposition_.set(std::move(value)); }
    const std::string& contentType() const { return contentType_.get(); }
    void setContentType(std::string value) { contentType_.set(std::move(value)); }
    const std::string& contentTransferEncoding() const { return contentTransferEncoding_.get(); }
    void setContentTransferEncoding(std::string value) {
        contentTransferEncoding_.set(std::move(value));
    }

  private:
    // The first name is the property's, the second the header's as it appears in the map.
    RequiredTypeRegister<std::string> contentDisposition_ =
        required<std::string>("contentDisposition", "Content-Disposition");
    RequiredTypeRegister<std::string> contentType_ =
        required<std::string>("contentType", "Content-Type");
    RequiredTypeRegister<std::string> contentTransferEncoding_ =
        required<std::string>("contentTransferEncoding", "Content-Transfer-Encoding");
};

// One required text header.
template <class Self>
class SingleHeaderContainer : public HeadersContainer {
  public:
    using Factory = LoadingHeadersContainerFactory<Self>;

  protected:
    // The derived class passes both names up, so the register is complete before any derived
    // constructor body sets or loads it.
    SingleHeaderContainer(std::string_view declaredName, std::string_view header)
        : value_(required<std::string>(declaredName, std::string(header))) {}

    // Protected, so that it is reached from outside only through the accessors a derived class
    // names after its header.
    RequiredTypeRegister<std::string> value_;
};

// The "ETag" of the resource as read.
class ETagContainer final : public SingleHeaderContainer<ETagContainer> {
  public:
    // Delegates to the private constructor first, which registers the header; only then can the
    // value be set.
    explicit ETagContainer(std::string ETag) : ETagContainer() { setETag(std::move(ETag)); }
    explicit ETagContainer(const StringMap& map) : ETagContainer() { load(map); }

    const std::string& ETag() const { return value_.get(); }
    void setETag(std::string value) { value_.set(std::move(value)); }

  private:
    // Private, so outside code cannot make a container that holds no ETag.
    ETagContainer() : SingleHeaderContainer("ETag", "ETag") {}
};

// The "Expires" of an uploaded attachment.
class ExpirationContainer final : public SingleHeaderContainer<ExpirationContainer> {
  public:
    explicit ExpirationContainer(std::string expires) : ExpirationContainer() {
        setExpires(std::move(expires));
    }
    // Fails with MissingRequiredPropertyException when the map has no "Expires" in any letter
    // case.
    explicit ExpirationContainer(const StringMap& map) : ExpirationContainer() { load(map); }

    const std::string& expires() const { return value_.get(); }
    void setExpires(std::string value) { value_.set(std::move(value)); }

  private:
    ExpirationContainer() : SingleHeaderContainer("expires", "Expires") {}
};

// The "If-Match" request header, holding the ETag of the last read.
class IfMatchContainer final : public SingleHeaderContainer<IfMatchContainer> {
  public:
    // Takes the ETag text as it was read, with no change to its quotes or letter case here.
    explicit IfMatchContainer(std::string IfMatch) : IfMatchContainer() {
        setIfMatch(std::move(IfMatch));
    }
    explicit IfMatchContainer(const StringMap& map) : IfMatchContainer() { load(map); }

    const std::string& IfMatch() const { return value_.get(); }
    void setIfMatch(std::string value) { value_.set(std::move(value)); }

  private:
    IfMatchContainer() : SingleHeaderContainer("IfMatch", "If-Match") {}
};

// Response headers of a created or changed resource.
class ResourceCreatedContainer final : public HeadersContainer {
  public:
    using Factory = LoadingHeadersContainerFactory<ResourceCreatedContainer>;

    // The ETag has to be given, while the location may be nullopt, as for a change that yields no
    // new address.
    ResourceCreatedContainer(std::string eTag, std::optional<std::string> location) {
        setETag(std::move(eTag));
        setLocation(std::move(location));
    }
    explicit ResourceCreatedContainer(const StringMap& map) { load(map); }

    const std::string& eTag() const { return eTag_.get(); }
    void setETag(std::string value) { eTag_.set(std::move(value)); }
    const std::optional<std::string>& location() const { return location_.get(); }
    void setLocation(std::optional<std::string> value) { location_.set(std::move(value)); }

  private:
    RequiredTypeRegister<std::string> eTag_ = required<std::string>("eTag", "ETag");
    // Optional, unlike the ETag above: a map without "Location" still loads and leaves this as
    // nullopt.
    OptionalTypeRegister<std::string> location_ = optional<std::string>("location", "Location");
};

}  // namespace orvane
