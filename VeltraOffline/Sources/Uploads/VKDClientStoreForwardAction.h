#pragma once
// An action handed to the client store to forward to the server: its metadata and data objects
// and its options. Queued, it becomes one row of the action queue.

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/OptionSet.h"

enum class VKDClientStoreForwardActionOption : std::uint32_t {
    // Never keeps the queue from counting as empty.
    lax = 1,
    // Recorded with the action.
    negligible = 2,
    silent = 4,
};
using VKDClientStoreForwardActionOptions = OptionSet<VKDClientStoreForwardActionOption>;

// "[lax, silent]", "[]".
std::string description(VKDClientStoreForwardActionOptions options);

class VKDClientStoreForwardAction {
  public:
    VKDClientStoreForwardAction(boost::json::object metadata, boost::json::object data,
                                VKDClientStoreForwardActionOptions options = {})
        : metadata_(std::move(metadata)), data_(std::move(data)), options_(options) {}

    // Nothing unless "metadata" and "data" are objects. Options: lax when "isLax" or "lax" is
    // true, negligible for "isNegligible" or "negligible", silent for "isSilent" or "silent".
    static std::optional<VKDClientStoreForwardAction> with(const boost::json::object& dictionary);

    const boost::json::object& metadata() const { return metadata_; }
    const boost::json::object& data() const { return data_; }
    VKDClientStoreForwardActionOptions options() const { return options_; }
    bool forwarded() const { return false; }
    bool isLax() const { return options_.contains(VKDClientStoreForwardActionOption::lax); }
    bool isNegligible() const {
        return options_.contains(VKDClientStoreForwardActionOption::negligible);
    }
    bool isSilent() const { return options_.contains(VKDClientStoreForwardActionOption::silent); }

    // Compact JSON.
    std::string metadataStringified() const;
    std::string dataStringified() const;
    // "<VeltraOffline.VKDClientStoreForwardAction: metadata: ..., data: ..., options: [...],
    // forwarded: false>".
    std::string description() const;

    bool operator==(const VKDClientStoreForwardAction&) const = default;

  private:
    boost::json::object metadata_;
    boost::json::object data_;
    VKDClientStoreForwardActionOptions options_;
};
