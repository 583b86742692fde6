#pragma once
// Server data turned into widget state records: the options of a selectable field from the rows
// of its data source, and a field's state brought up to date from a page of case content.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class ParseSelectableOptionImpl final : public ParseSelectableOption {
  public:
    // What stands for a display text the row does not hold.
    static constexpr std::string_view kMissingText = "\u2014\u2014";

    Task<std::vector<view::SelectableOption>> invoke(widgets::DataSourceKeys keys,
                                                     FetchMetadata::Result metadata,
                                                     std::vector<PageRef> rows) const override;
    // IllegalStateException "<key> was not found, some data is missing or the configuration is
    // wrong" for a row without the identifier.
    static std::vector<view::SelectableOption> parse(const widgets::DataSourceKeys& keys,
                                                     const FetchMetadata::Result& metadata,
                                                     const std::vector<PageRef>& rows);
    // The format of a field's texts: its field type's, else its data type's; plain without one.
    static LabelFormat labelFormatFor(const FetchMetadata::Result& metadata,
                                      const std::optional<std::string>& fieldId);
};

class RefreshFromPageImpl final : public RefreshFromPage {
  public:
    Task<view::WidgetStatePtr> invoke(view::WidgetInternalState& internalState,
                                      view::WidgetStatePtr state, PageRef page) const override;
    static view::WidgetStatePtr refresh(view::WidgetInternalState& internalState,
                                        const view::WidgetStatePtr& state, const PageRef& page);
};

// The element at a "."-separated property path; a segment "name[index]" of a path of two or more
// segments steps into that row of a list (falling back to a page named literally so).
OptionalPageElement valueForKeys(const PageRef& page, const std::vector<std::string>& segments);

}  // namespace orvane
