#pragma once
// The UI resources of a case or portal response: the root view, the components used, the context
// page, the action buttons and navigation, and the dictionaries of view definitions (raw JSON,
// decoded later by the view metadata), field definitions, data-page metadata, insights and
// paragraphs. Builders compose them in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/ViewReference.h"
#include "Orvane/Model/SerializablePage.h"

namespace orvane {

// The definition of one field of one class.
struct Field {
    std::string classID;
    std::string type;
    std::optional<std::int32_t> maxLength;
    PageRef datasource;
    std::optional<bool> isDeclarativeTarget;
    std::optional<std::string> pageClass;
    std::optional<std::string> dataRetrievalType;
    std::optional<std::string> displayAs;
    std::optional<std::string> label;
    std::optional<std::string> additionalInformation;
    std::optional<bool> isQueryable;
    std::optional<bool> isPageProp;
    std::optional<std::string> category;
    std::optional<std::string> associationID;

    bool operator==(const Field&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Field>(
            "com.veltra.nzt.response.Field", "Field", field("classID", &Field::classID, Required),
            field("type", &Field::type, Required), field("maxLength", &Field::maxLength),
            field("datasource", &Field::datasource),
            field("isDeclarativeTarget", &Field::isDeclarativeTarget),
            field("pageClass", &Field::pageClass),
            field("dataRetrievalType", &Field::dataRetrievalType),
            field("displayAs", &Field::displayAs), field("label", &Field::label),
            field("additionalInformation", &Field::additionalInformation),
            field("isQueryable", &Field::isQueryable), field("isPageProp", &Field::isPageProp),
            field("category", &Field::category), field("associationID", &Field::associationID));
    }
};

// The metadata of one data page.
struct DataPageMeta {
    // Reads a plain array of names or an object holding it under "fields"; writes the array.
    struct RDFieldsSerializer {
        using Value = std::vector<std::string>;
        static Value decode(const JsonElement& e);
        static void encode(JsonWriter& w, const Value& fields) { Codec<Value>::encode(w, fields); }
    };

    std::string mode;
    std::string structure;
    std::vector<PageRef> parameters;
    std::optional<std::string> classID;
    bool isSearchable = false;
    bool isQueryable = false;
    PageRef refreshStrategy;
    std::vector<std::string> rdFields;
    std::vector<std::string> primaryFields;

    bool operator==(const DataPageMeta&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<DataPageMeta>(
            "com.veltra.nzt.response.DataPageMeta", "DataPageMeta",
            field("mode", &DataPageMeta::mode, Required),
            field("structure", &DataPageMeta::structure, Required),
            field<ListOf<SerializablePageSerializer>>("parameters", &DataPageMeta::parameters),
            field("classID", &DataPageMeta::classID),
            field("isSearchable", &DataPageMeta::isSearchable),
            field("isQueryable", &DataPageMeta::isQueryable),
            field("refreshStrategy", &DataPageMeta::refreshStrategy),
            field<RDFieldsSerializer>("rdFields", &DataPageMeta::rdFields),
            field("primaryFields", &DataPageMeta::primaryFields));
    }
};

using FieldDefinitions = OrderedMap<std::string, std::vector<Field>>;
using RawJsonMap = OrderedMap<std::string, JsonElement>;

struct Resources {
    // Each member is one field definition or an array of them; always written as arrays.
    struct FieldsSerializer {
        using Value = FieldDefinitions;
        static Value decode(const JsonElement& e);
        static void encode(JsonWriter& w, const Value& fields) { Codec<Value>::encode(w, fields); }
    };

    RawJsonMap views;
    FieldDefinitions fields;
    OrderedMap<std::string, DataPageMeta> datapages;
    RawJsonMap insights;
    OrderedMap<std::string, std::vector<Paragraph>> paragraphs;

    bool operator==(const Resources&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Resources>("com.veltra.nzt.response.Resources", "Resources",
                                 field("views", &Resources::views, Required),
                                 field<FieldsSerializer>("fields", &Resources::fields),
                                 field("datapages", &Resources::datapages),
                                 field("insights", &Resources::insights),
                                 field("paragraphs", &Resources::paragraphs));
    }
};

struct UIResources {
    std::optional<Resources> resources;
    OrderedSet<std::string> components;
    std::optional<ViewReference> root;
    PageRef contextData;
    OrderedMap<std::string, std::vector<ActionButton>> actionButtons;
    std::optional<Navigation> navigation;

    // As composed locally: the context page is a new empty page rather than null.
    static UIResources withEmptyContext(
        std::optional<Resources> resources = std::nullopt, OrderedSet<std::string> components = {},
        std::optional<ViewReference> root = std::nullopt,
        OrderedMap<std::string, std::vector<ActionButton>> actionButtons = {},
        std::optional<Navigation> navigation = std::nullopt);

    bool operator==(const UIResources&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<UIResources>("com.veltra.nzt.response.UIResources", "UIResources",
                                   field("resources", &UIResources::resources),
                                   field("components", &UIResources::components),
                                   field("root", &UIResources::root),
                                   field("contextData", "context_data", &UIResources::contextData),
                                   field("actionButtons", &UIResources::actionButtons),
                                   field("navigation", &UIResources::navigation));
    }
};

// Builders for the offline case API; each is filled once and then built.
class ViewsBuilder {
  public:
    // Replaces an earlier definition of the same name.
    void view(std::string name, JsonElement definition);
    RawJsonMap build() { return std::move(views_); }

  private:
    RawJsonMap views_;
};

class FieldsBuilder {
  public:
    // Appends to the definitions of the name.
    void field(const std::string& name, Field definition);
    FieldDefinitions build() { return std::move(fields_); }

  private:
    FieldDefinitions fields_;
};

class ComponentsBuilder {
  public:
    void component(std::string name) { components_.insert(std::move(name)); }
    OrderedSet<std::string> build() { return std::move(components_); }

  private:
    OrderedSet<std::string> components_;
};

class ResourcesBuilder {
  public:
    // Each call replaces what an earlier call gave.
    template <class Block>
    void views(Block&& block) {
        ViewsBuilder builder;
        block(builder);
        views_ = builder.build();
    }
    template <class Block>
    void fields(Block&& block) {
        FieldsBuilder builder;
        block(builder);
        fields_ = builder.build();
    }
    // Data pages and insights are empty; nothing sets paragraphs.
    Resources build() const;

  private:
    RawJsonMap views_;
    FieldDefinitions fields_;
    OrderedMap<std::string, std::vector<Paragraph>> paragraphs_;
};

}  // namespace orvane
