#pragma once
// The engine's one way into the client store, which the host implements: read the items of a
// type and handle, run a read-only query, synchronise. What crosses it: a result that holds a
// value or one of five failure kinds, the store items, and a forward-only cursor over a query's
// rows. The host answers the two asynchronous operations through completions, from any thread;
// the engine awaits them through awaitItems() and awaitSynchronize().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Runtime/Task.h"
#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/Result.h"

namespace orvane {

// Why a store operation failed. The engine keeps the failure and reads only its message.
class NZTIOClientStoreFailure {
  public:
    virtual ~NZTIOClientStoreFailure() = default;
    const std::string& message() const { return message_; }
    // The kind's class name, for logs.
    virtual const char* kindName() const = 0;

  protected:
    explicit NZTIOClientStoreFailure(std::string message) : message_(std::move(message)) {}

  private:
    std::string message_;
};

#define ORVANE_CLIENT_STORE_FAILURE(Kind)                                                   \
    class Kind final : public NZTIOClientStoreFailure {                                     \
      public:                                                                               \
        explicit Kind(std::string message) : NZTIOClientStoreFailure(std::move(message)) {} \
        const char* kindName() const override { return #Kind; }                             \
    }

// The server refused the user's credentials (store code 8).
ORVANE_CLIENT_STORE_FAILURE(NZTIOClientStoreServerAuthenticationFailure);
// The server was unreachable (store code 2).
ORVANE_CLIENT_STORE_FAILURE(NZTIOClientStoreNetworkFailure);
// The server answered with an error (store code 3).
ORVANE_CLIENT_STORE_FAILURE(NZTIOClientStoreServerInternalFailure);
// The local database failed (store code 4), and every failure of a read query.
ORVANE_CLIENT_STORE_FAILURE(NZTIOClientStoreDatabaseFailure);
// Every other store code and every error that is not a store error.
ORVANE_CLIENT_STORE_FAILURE(NZTIOClientStoreInternalFailure);

#undef ORVANE_CLIENT_STORE_FAILURE

using NZTIOClientStoreFailurePtr = std::shared_ptr<const NZTIOClientStoreFailure>;

// The value of operations that have none.
using NZTIOUnit = std::monostate;

template <class V>
struct NZTIOClientStoreSuccess {
    V value;
};

// A store answer: a success with its value, or a failure.
template <class V>
class NZTIOClientStoreResult {
  public:
    NZTIOClientStoreResult(NZTIOClientStoreSuccess<V> success) : kind_(std::move(success)) {}
    NZTIOClientStoreResult(NZTIOClientStoreFailurePtr failure) : kind_(std::move(failure)) {
        veltra::precondition(std::get<1>(kind_) != nullptr, "A store failure without its kind");
    }

    bool isSuccess() const { return kind_.index() == 0; }
    // Null unless a success.
    const NZTIOClientStoreSuccess<V>* success() const { return std::get_if<0>(&kind_); }
    NZTIOClientStoreSuccess<V>* success() { return std::get_if<0>(&kind_); }
    // Null for a success.
    NZTIOClientStoreFailurePtr failure() const {
        return isSuccess() ? nullptr : std::get<1>(kind_);
    }

  private:
    std::variant<NZTIOClientStoreSuccess<V>, NZTIOClientStoreFailurePtr> kind_;
};

// One item of the client store. `fileURL` locates the file of an attachment item.
struct NZTIOSynchronizationItem {
    std::string type;
    std::string handle;
    std::optional<std::string> content;
    std::optional<std::string> fileURL;

    // Its hash (rec::hashCode) starts from the type's and adds the others by 31; its text form
    // (rec::toString) is "NZTIOSynchronizationItem(type=…, handle=…, content=…, fileURL=…)".
    bool operator==(const NZTIOSynchronizationItem&) const = default;

    static constexpr auto describe() {
        using namespace rec;
        return record<NZTIOSynchronizationItem>(
            "NZTIOSynchronizationItem", "NZTIOSynchronizationItem",
            field("type", &NZTIOSynchronizationItem::type, Required),
            field("handle", &NZTIOSynchronizationItem::handle, Required),
            field("content", &NZTIOSynchronizationItem::content),
            field("fileURL", &NZTIOSynchronizationItem::fileURL));
    }
};

// A forward-only cursor over the rows of one read query; its owner closes it exactly once.
// Columns are addressed by their 0-based place in the select list.
class NZTIOClientStoreResultSet {
  public:
    virtual ~NZTIOClientStoreResultSet() = default;

    virtual std::vector<std::string> getColumnNames() = 0;
    // The first call moves to the first row. False at the end, after close() and when a step
    // fails (the host logs it).
    virtual bool moveToNext() = 0;
    // Null for SQL NULL and after close().
    virtual std::optional<std::string> getStringOrNull(std::int32_t index) = 0;
    virtual std::optional<double> getDoubleOrNull(std::int32_t index) = 0;
    virtual std::optional<std::int64_t> getLongOrNull(std::int32_t index) = 0;
    // A copy of the bytes; null when there are none.
    virtual std::optional<std::vector<std::uint8_t>> getBlobOrNull(std::int32_t index) = 0;
    virtual void close() = 0;
};

using NZTIOClientStoreResultSetPtr = std::shared_ptr<NZTIOClientStoreResultSet>;

// Runs `block` with the cursor and closes it afterwards, also when `block` throws.
template <class Block>
auto use(NZTIOClientStoreResultSet& cursor, Block&& block) -> decltype(block(cursor)) {
    struct Closer {
        NZTIOClientStoreResultSet& cursor;
        ~Closer() { cursor.close(); }
    } closer{cursor};
    return block(cursor);
}

// Made with make_shared: the suspending forms keep the bridge alive while they run.
class NZTIOClientStoreBridge : public std::enable_shared_from_this<NZTIOClientStoreBridge> {
  public:
    using Items = std::vector<NZTIOSynchronizationItem>;
    using ItemsResult = NZTIOClientStoreResult<Items>;
    using UnitResult = NZTIOClientStoreResult<NZTIOUnit>;
    using QueryResult = NZTIOClientStoreResult<NZTIOClientStoreResultSetPtr>;
    // An error instead of a result makes the engine's waiting call fail with it; this system's
    // host always answers with a result.
    using ItemsCompletion = CompletionHandler<void(Result<ItemsResult>)>;
    using UnitCompletion = CompletionHandler<void(Result<UnitResult>)>;

    virtual ~NZTIOClientStoreBridge() = default;

    // One SELECT with "?" placeholders and its text arguments, in order. Returns when the
    // statement is prepared, with a cursor before the first row or a database failure.
    virtual QueryResult runReadQuery(const std::string& query,
                                     const std::vector<std::string>& args) = 0;
    // The items of a type key and handle; none is an empty list, not a failure.
    virtual void getItems(std::string type, std::string handle, ItemsCompletion completion) = 0;
    // Runs (or joins) a synchronisation and completes when it has ended.
    virtual void synchronize(UnitCompletion completion) = 0;

    // The suspending forms the engine uses. By default they await the completions above;
    // the offline root's bridge overrides them.
    virtual Task<ItemsResult> awaitItems(std::string type, std::string handle);
    virtual Task<UnitResult> awaitSynchronize();
};

// Typing helpers for the host's answers.
class ClientStoreResponseBuilder {
  public:
    NZTIOClientStoreBridge::QueryResult createValueSuccess(
        NZTIOClientStoreResultSetPtr input) const {
        return NZTIOClientStoreSuccess<NZTIOClientStoreResultSetPtr>{std::move(input)};
    }
    NZTIOClientStoreBridge::QueryResult createValueFailure(
        NZTIOClientStoreFailurePtr failure) const {
        return failure;
    }
    template <class V>
    const NZTIOClientStoreSuccess<V>* expectValueSuccess(
        const NZTIOClientStoreResult<V>& input) const {
        return input.success();
    }
    template <class V>
    NZTIOClientStoreFailurePtr expectValueFailure(const NZTIOClientStoreResult<V>& input) const {
        return input.failure();
    }
};

NZTIOClientStoreBridge::ItemsResult getListSuccess(NZTIOClientStoreBridge::Items items);
NZTIOClientStoreBridge::ItemsResult getListFailure(NZTIOClientStoreFailurePtr failure);
NZTIOClientStoreBridge::UnitResult getUnitSuccess();
NZTIOClientStoreBridge::UnitResult getUnitFailure(NZTIOClientStoreFailurePtr failure);

}  // namespace orvane

using OrvaneNZTIOClientStoreBridge = orvane::NZTIOClientStoreBridge;
using OrvaneNZTIOClientStoreResultSet = orvane::NZTIOClientStoreResultSet;
using OrvaneNZTIOClientStoreFailure = orvane::NZTIOClientStoreFailure;
using OrvaneNZTIOClientStoreServerAuthenticationFailure =
    orvane::NZTIOClientStoreServerAuthenticationFailure;
using OrvaneNZTIOClientStoreNetworkFailure = orvane::NZTIOClientStoreNetworkFailure;
using OrvaneNZTIOClientStoreServerInternalFailure = orvane::NZTIOClientStoreServerInternalFailure;
using OrvaneNZTIOClientStoreInternalFailure = orvane::NZTIOClientStoreInternalFailure;
using OrvaneNZTIOClientStoreDatabaseFailure = orvane::NZTIOClientStoreDatabaseFailure;
using OrvaneNZTIOSynchronizationItem = orvane::NZTIOSynchronizationItem;
using OrvaneClientStoreResponseBuilder = orvane::ClientStoreResponseBuilder;
