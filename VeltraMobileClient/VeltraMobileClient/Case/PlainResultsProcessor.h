#pragma once
// Turns one result object of a data page into a row, following the list's data mapping: JSON
// paths pick the texts, typed components are formatted for the user's locale, and missing values
// read as the placeholder.

#include <boost/json/fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "VeltraMobileClient/VeltraMobileClient/Theme/ListFieldFormatters.h"

#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"

class PlainResultsProcessor {
  public:
    PlainResultsProcessor(DataMapping mapping, std::string separatorString,
                          std::string placeholderString);
    ~PlainResultsProcessor();
    PlainResultsProcessor(const PlainResultsProcessor&) = delete;
    PlainResultsProcessor& operator=(const PlainResultsProcessor&) = delete;

    const DataMapping& mapping() const { return mapping_; }
    DatapageEntity process(const boost::json::object& result) const;

  private:
    struct Paths;
    // The formatters read the locale manager's settings when they are made.
    static std::unique_ptr<ListFieldContentFormatter> makeFormatter(ListFieldContentType type);
    std::optional<std::string> format(ListFieldContentType type, const std::string& text) const;

    DataMapping mapping_;
    std::string separatorString_;
    std::string placeholderString_;
    std::unique_ptr<Paths> paths_;
};
