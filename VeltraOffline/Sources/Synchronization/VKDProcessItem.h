#pragma once
// The processors of received synchronisation items: a text item is kept in the database, a
// binary item in a file of the store that its row references. An item cut short is stored as
// far as it came and continued by the next response at "seek".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"
#include "VeltraOffline/Sources/Synchronization/VKDResponsePart.h"

struct VKDProcessContext;

class VKDProcessItem {
  public:
    // The most UTF-16 code units a text item may hold, resumed prefix included.
    static constexpr std::uint64_t itemSizeLimit = 15 * 1024 * 1024;

    // With a `batch`, the item is added to it for the caller to stage with its neighbours;
    // otherwise it is staged at once, in a transaction of its own.
    VKDProcessItem(const VKDSynchronizationItemCommand& command, VKDProcessContext& context,
                   std::string content, std::vector<VKDTransactionItem>* batch = nullptr);
    virtual ~VKDProcessItem() = default;

    // True while the item is only partly received. Throws.
    virtual bool process();

    // Code 5 before anything is read or stored for a command whose sizes no item may have.
    static void checkAnnouncedSize(const VKDSynchronizationItemCommand& command);

  protected:
    bool isResuming() const;
    void validateResumedItem() const;
    VKDSynchronizationItem savedItem() const;
    void checkSizeLimit(std::uint64_t length) const;
    void store(bool partial, bool isUpdate, std::int64_t readBytes,
               std::optional<std::string> content, std::optional<std::string> referencedFileName);

    const VKDSynchronizationItemCommand& command_;
    VKDProcessContext& context_;
    std::string content_;
    std::vector<VKDTransactionItem>* batch_;
};

class VKDProcessBinaryItem final : public VKDProcessItem {
  public:
    // The most UTF-16 code units one binary item's part may carry.
    static constexpr std::uint64_t partSizeLimit = 64 * 1024 * 1024;

    using VKDProcessItem::VKDProcessItem;
    bool process() override;
};
