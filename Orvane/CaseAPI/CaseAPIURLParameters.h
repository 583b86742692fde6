/*
 * Describes the query string of a call as typed optional properties, each held in a register under
 * its key. Enumerated values pass through a converter between value and raw text, which one shared
 * factory per container owns; plain text and bool properties use the registers' own conversion.
 * Containers with one text parameter share a base template that takes the key from the derived
 * class. The registers are created before any constructor body runs, so constructors can fill them
 * through the setters.
 */
#pragma once
// The case API's query parameters: "viewType", "outcome", "modeType", "returnContentOnly",
// "dataViewParameters", "portal" and "pageClass". Every property is optional and keyed by its
// own name; an unset one stays out of the query.

#include <optional>
#include <string>

#include "Orvane/CaseAPI/Blank.h"
#include "Orvane/CaseAPI/URLParameterDeserializationException.h"
#include "Orvane/CaseAPI/URLParameters.h"
#include "Orvane/CaseAPI/ZTModeType.h"
#include "Orvane/CaseAPI/ZTViewType.h"

namespace orvane {

// The factory of a container whose one property is a value of an enumeration, and the converter
// of that property: a value is written as its raw text; blank text reads as no value, a raw text
// (exactly: case and blanks count) as its value, and any other text throws
// ViewTypeDeserializationException.
template <class Container, const auto& Values>
class RawValueParameterFactory final : public LoadingURLParametersFactory<Container> {
  public:
    using Value = typename std::remove_cvref_t<decltype(Values)>::value_type;

    // Built on the first call and kept until the program ends. The registers can therefore ask for
    // the converter at any time, also while other static objects are being set up, and from
    // several threads.
    static const RawValueParameterFactory& shared() {
        static const RawValueParameterFactory factory;
        return factory;
    }
    const Converter<std::optional<Value>>& converter() const { return converter_; }

  private:
    // No value becomes empty text, which read() turns back into no value, so the two functions
    // undo each other.
    static std::string write(const std::optional<Value>& value) {
        return value ? std::string(raw(*value)) : std::string();
    }
    // Blank text is settled before the search, so "" and "  " give nullopt. Text with a blank
    // around a known value is not blank, matches nothing and throws.
    static std::optional<Value> read(const std::string& text) {
        if (isBlank(text)) {
            return std::nullopt;
        }
        // Searches the listed values only: an enumerator left out of that list could be written
        // but never read back.
        for (Value value : Values) {
            if (raw(value) == text) {
                return value;
            }
        }
        // The same exception type serves each container built on this factory, so an unknown
        // attachment mode raises it too.
        throw ViewTypeDeserializationException(text);
    }

    // Both functions are static, so the converter needs no pointer back to the factory.
    Converter<std::optional<Value>> converter_{write, read};
};

// One "viewType" parameter, limited to the listed view types.
class ViewTypeParameter final : public URLParameters {
  public:
    using Factory = RawValueParameterFactory<ViewTypeParameter, kZTViewTypeValues>;

    ViewTypeParameter() = default;
    explicit ViewTypeParameter(std::optional<ZTViewType> viewType) { setViewType(viewType); }

    std::optional<ZTViewType> viewType() const { return viewType_.get(); }
    void setViewType(std::optional<ZTViewType> value) { viewType_.set(value); }

  private:
    // The register's type is itself an optional, matching what the converter takes and returns;
    // nullopt is the default that stands for unset.
    OptionalTypeRegister<std::optional<ZTViewType>> viewType_ = optional<std::optional<ZTViewType>>(
        "viewType", std::nullopt, Factory::shared().converter());
};

// Two parameters in one container, so it uses the general loading factory; the raw-value factory
// covers a single property.
class OutcomeParameter final : public URLParameters {
  public:
    using Factory = LoadingURLParametersFactory<OutcomeParameter>;

    OutcomeParameter() = default;
    OutcomeParameter(std::optional<ZTViewType> viewType, std::optional<std::string> outcome) {
        setViewType(viewType);
        setOutcome(std::move(outcome));
    }

    std::optional<ZTViewType> viewType() const { return viewType_.get(); }
    void setViewType(std::optional<ZTViewType> value) { viewType_.set(value); }
    const std::optional<std::string>& outcome() const { return outcome_.get(); }
    void setOutcome(std::optional<std::string> value) { outcome_.set(std::move(value)); }

  private:
    // Borrows the converter of ViewTypeParameter, so both containers accept and write the same
    // spellings.
    OptionalTypeRegister<std::optional<ZTViewType>> viewType_ = optional<std::optional<ZTViewType>>(
        "viewType", std::nullopt, ViewTypeParameter::Factory::shared().converter());
    // Free text without a converter of its own: unlike the view type, an unknown outcome is not
    // rejected here.
    OptionalTypeRegister<std::string> outcome_ = optional<std::string>("outcome");
};

// Follows the pattern of ViewTypeParameter with the mode values and the key "modeType".
class AttachmentModeParameter final : public URLParameters {
  public:
    using Factory = RawValueParameterFactory<AttachmentModeParameter, kZTModeTypeValues>;

    AttachmentModeParameter() = default;
    explicit AttachmentModeParameter(std::optional<ZTModeType> modeType) { setModeType(modeType); }

    std::optional<ZTModeType> modeType() const { return modeType_.get(); }
    void setModeType(std::optional<ZTModeType> value) { modeType_.set(value); }

  private:
    OptionalTypeRegister<std::optional<ZTModeType>> modeType_ = optional<std::optional<ZTModeType>>(
        "modeType", std::nullopt, Factory::shared().converter());
};

// Has three states: true and false are both sent, while nullopt leaves the parameter out. It
// starts unset and is filled through the setter.
class ReturnContentOnlyParameter final : public URLParameters {
  public:
    using Factory = LoadingURLParametersFactory<ReturnContentOnlyParameter>;

    ReturnContentOnlyParameter() = default;

    std::optional<bool> returnContentOnly() const { return returnContentOnly_.get(); }
    void setReturnContentOnly(std::optional<bool> value) { returnContentOnly_.set(value); }

  private:
    OptionalTypeRegister<bool> returnContentOnly_ = optional<bool>("returnContentOnly");
};

// One optional text parameter keyed by its own name.
template <class Self>
class TextURLParameter : public URLParameters {
  public:
    using Factory = LoadingURLParametersFactory<Self>;

  protected:
    // The derived class supplies the key, which is fixed for the life of the object.
    explicit TextURLParameter(std::string_view key) : text_(optional<std::string>(key)) {}

    // Protected, so each derived class offers it under the name of its own parameter.
    OptionalTypeRegister<std::string> text_;
};

// The data view's parameters as the text of one JSON object.
class DataViewParameter final : public TextURLParameter<DataViewParameter> {
  public:
    DataViewParameter() : TextURLParameter("dataViewParameters") {}
    // Delegates first so that the register exists under its key, then stores the text. The text is
    // taken as it is; nothing here parses it or checks that it is JSON.
    explicit DataViewParameter(std::string dataViewParameters) : DataViewParameter() {
        setDataViewParameters(std::move(dataViewParameters));
    }

    const std::optional<std::string>& dataViewParameters() const { return text_.get(); }
    // Passing nullopt takes the parameter out of the query again.
    void setDataViewParameters(std::optional<std::string> value) { text_.set(std::move(value)); }
};

// The portal is optional: the default constructor leaves it unset and no "portal" key is sent.
class PortalParameter final : public TextURLParameter<PortalParameter> {
  public:
    PortalParameter() : TextURLParameter("portal") {}
    explicit PortalParameter(std::string portal) : PortalParameter() {
        setPortal(std::move(portal));
    }

    const std::optional<std::string>& portal() const { return text_.get(); }
    void setPortal(std::optional<std::string> value) { text_.set(std::move(value)); }
};

// Despite its name this is no request of its own, only the container of the "pageClass" query
// parameter.
class ZTPageRequest final : public TextURLParameter<ZTPageRequest> {
  public:
    ZTPageRequest() : TextURLParameter("pageClass") {}
    explicit ZTPageRequest(std::string pageClass) : ZTPageRequest() {
        setPageClass(std::move(pageClass));
    }

    const std::optional<std::string>& pageClass() const { return text_.get(); }
    void setPageClass(std::optional<std::string> value) { text_.set(std::move(value)); }
};

}  // namespace orvane
