#pragma once
// A location recorder's own encrypted database: attribute headers (one per start and per change
// of the attributes) and locations, each pointing at the header active when it was stored.
// RecorderAttributes and RecorderLocation are its two tables; RecorderCache is what the recorder
// and its sender use. All of it runs on the recorder's queue.

#include <boost/json/object.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocation.h"

class VKTSQLiteConnection;

namespace VeltraMobileClient {

class RecorderDatabase {
  public:
    static constexpr const char* folder = "com.veltra.VeltraMobileClient/LocationRecorder/";
    static constexpr const char* namePrefix = "__location_recorder_";

    // Opens (creating when needed) the database of the recorder with that identifier. Throws.
    explicit RecorderDatabase(const std::string& id);
    // Removes the file unless removeFile() already did.
    ~RecorderDatabase();
    RecorderDatabase(const RecorderDatabase&) = delete;
    RecorderDatabase& operator=(const RecorderDatabase&) = delete;

    // The file of an identifier: always directly in the folder, whatever the identifier holds.
    static std::filesystem::path fileURL(const std::string& id);

    // Closes the connection and removes the file now, so that a recorder made next under the same
    // identifier starts on a fresh file. Later calls do nothing.
    void removeFile();

    // None once the file was removed.
    const std::shared_ptr<VKTSQLiteConnection>& connection() const { return connection_; }
    const std::filesystem::path& path() const { return path_; }
    std::int64_t lastReadLocationID = 0;
    std::int64_t activeAttributesID = 0;

  private:
    std::shared_ptr<VKTSQLiteConnection> connection_;
    std::filesystem::path path_;
};

struct RecorderAttributes {
    static constexpr const char* tableName = "Attributes";
    static void insert(RecorderDatabase& database, const std::string& header);
    static std::vector<std::int64_t> rowIDs(RecorderDatabase& database);
    static std::optional<std::string> header(RecorderDatabase& database, std::int64_t id);
    // Headers below `activeID`.
    static void deleteInactive(RecorderDatabase& database, std::int64_t activeID);
};

struct RecorderLocation {
    static constexpr const char* tableName = "Location";
    static constexpr const char* createStatement =
        "CREATE TABLE IF NOT EXISTS Location(LocString TEXT, LocAttributes INTEGER, FOREIGN "
        "KEY(LocAttributes) REFERENCES Attributes(ROWID));";
    static void insert(RecorderDatabase& database, const std::string& values);
    // Advances lastReadLocationID over every row read.
    static std::vector<boost::json::value> locations(RecorderDatabase& database,
                                                     std::int64_t attributesID);
    // Locations up to `lastReadID`.
    static void deleteRead(RecorderDatabase& database, std::int64_t lastReadID);
};

class RecorderCache {
  public:
    static const std::vector<std::string>& columns();
    // "[1767225600000, 52.5, 13.4, 34, 5, 3, -1, -1]".
    static std::string locationText(const CLLocation& location);

    const std::shared_ptr<RecorderDatabase>& database() const { return database_; }
    void setDatabase(std::shared_ptr<RecorderDatabase> database) {
        database_ = std::move(database);
    }

    void createTables();
    void writeHeader(const std::string& attributes);
    void add(const CLLocation& location);
    // The header's members plus "locations"; none without header object or locations.
    std::optional<boost::json::object> locationsGroup(std::int64_t attributesID);

  private:
    std::shared_ptr<RecorderDatabase> database_;
};

}  // namespace VeltraMobileClient
