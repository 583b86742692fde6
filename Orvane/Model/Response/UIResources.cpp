/*
 * Decodes the parts of the UI resources that come in more than one JSON shape, and implements the
 * builders that compose resources in memory. Both decoders bring the accepted shapes to one form,
 * so later code sees plain lists.
 */
#include "Orvane/Model/Response/UIResources.h"

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

std::vector<std::string> DataPageMeta::RDFieldsSerializer::decode(const JsonElement& e) {
    if (e.isObject()) {
        const JsonElement* fields = e.asObject().find("fields");
        if (fields == nullptr) {
            // An object without "fields" is an error, not an empty list.
            throw NoSuchElementException("Key fields is missing in the map.");
        }
        return Codec<Value>::decode(*fields);
    }
    if (e.isArray()) {
        return Codec<Value>::decode(e);
    }
    throw SerializationException("Unexpected format: " + e.toString());
}

FieldDefinitions Resources::FieldsSerializer::decode(const JsonElement& e) {
    // Member names become field names, in the order they are read.
    const JsonObject& object = e.asObject();
    FieldDefinitions out;
    out.reserve(object.size());
    for (const auto& [name, definition] : object) {
        if (definition.isArray()) {
            out.append(name, Codec<std::vector<Field>>::decode(definition));
        } else if (definition.isObject()) {
            // A lone definition becomes a list of one: {"a": {...}} and {"a": [{...}]} decode
            // alike.
            out.append(name, std::vector<Field>{Codec<Field>::decode(definition)});
        } else {
            throw SerializationException("Unexptected type of element " +
                                         std::string(definition.elementTypeName()));
        }
    }
    return out;
}

UIResources UIResources::withEmptyContext(
    std::optional<Resources> resources, OrderedSet<std::string> components,
    std::optional<ViewReference> root,
    OrderedMap<std::string, std::vector<ActionButton>> actionButtons,
    std::optional<Navigation> navigation) {
    // contextData gets a fresh empty page, since a default PageRef would be null.
    return UIResources{.resources = std::move(resources),
                       .components = std::move(components),
                       .root = std::move(root),
                       .contextData = SerializablePage::make(),
                       .actionButtons = std::move(actionButtons),
                       .navigation = std::move(navigation)};
}

void ViewsBuilder::view(std::string name, JsonElement definition) {
    views_.insertOrAssign(std::move(name), std::move(definition));
}

void FieldsBuilder::field(const std::string& name, Field definition) {
    // The index operator creates an empty list for a new name, so a second call with that name
    // adds a second definition.
    fields_[name].push_back(std::move(definition));
}

Resources ResourcesBuilder::build() const {
    // Copies the members, so build() can be called again.
    Resources resources;
    resources.views = views_;
    resources.fields = fields_;
    resources.paragraphs = paragraphs_;
    return resources;
}

}  // namespace orvane
