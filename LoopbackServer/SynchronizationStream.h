#pragma once
// Writes synchronisation response streams as the server frames them: each part is the size of
// its header in UTF-16 code units, the header (a JSON object) and its content. Header values are
// JSON strings, numbers included.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class SynchronizationStream {
  public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // A header object of text members, in order.
    static std::string header(const Fields& fields);
    // A batchCUD value: its length in UTF-16 code units, ":" and the text.
    static std::string value(std::string_view text);
    // "U" and all values, or "D" and the key values.
    static std::string upsert(std::initializer_list<std::string_view> values);
    static std::string remove(std::initializer_list<std::string_view> values);

    // Appends a part of any header text and content.
    SynchronizationStream& part(const std::string& headerJSON, std::string_view content = {});

    SynchronizationStream& fullSync(std::uint64_t numberOfItems, std::uint64_t stamp = 0);
    SynchronizationStream& deltaSync(std::uint64_t numberOfItems);
    // A text item "add" with its content; `extra` adds or overrides header members.
    SynchronizationStream& item(const std::string& type, const std::string& handle,
                                std::string_view content, const Fields& extra = {});
    SynchronizationStream& removeItem(const std::string& type, const std::string& handle);
    SynchronizationStream& moveItem(const std::string& type, const std::string& handle,
                                    const std::string& newHandle);
    // A binary item (file) in Base64.
    SynchronizationStream& binaryItem(const std::string& type, const std::string& handle,
                                      std::string_view base64, const Fields& extra = {});
    // createTable with columns given as JSON objects and no indices.
    SynchronizationStream& createTable(const std::string& name,
                                       const std::vector<std::string>& columnsJSON);
    // batchCUD with its records (upsert()/remove() texts); "T" is appended. The table's
    // definition (`ctip`) is a small placeholder unless given.
    SynchronizationStream& batchCUD(const std::string& table, const std::string& records,
                                    const std::optional<std::string>& ctip = std::nullopt);
    SynchronizationStream& truncateTable(const std::string& table);
    SynchronizationStream& searchConfiguration(const std::string& json);
    SynchronizationStream& schedule(std::uint64_t seconds);

    const std::string& text() const { return text_; }
    std::vector<std::uint8_t> bytes() const { return {text_.begin(), text_.end()}; }

  private:
    std::string text_;
};
