#pragma once
// Helpers for the logging tests: blocking read-back and direct looks into the log database.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"

inline DiagnosticDateRange everything() {
    return {Clock::Date{}, Clock::Date{} + std::chrono::hours(24 * 365 * 200)};
}

// Waits for the read-back; the limit only guards against a hung test.
inline std::vector<std::string> readLines(VKTDiagnostics& diagnostics, DiagnosticDateRange range,
                                          VKTDiagnosticLevel level, VKTDiagnosticFormat format) {
    std::promise<std::vector<std::string>> promise;
    auto future = promise.get_future();
    diagnostics.read(range, level, format, [&promise](std::vector<std::string> lines) {
        promise.set_value(std::move(lines));
    });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the read-back never completed";
        std::abort();  // the completion still refers to the promise
    }
    return future.get();
}

// The texts stored in the log database file, in storage order, read through a connection of its
// own.
inline std::vector<std::string> storedTexts(const std::filesystem::path& path) {
    auto db = std::make_shared<VKTSQLiteConnection>(
        path, VKTSQLiteConnection::OpenFlags{VKTSQLiteConnection::OpenFlag::readonly});
    auto select = db->prepare("SELECT text FROM messages ORDER BY rowid;");
    std::vector<std::string> texts;
    while (select->step())
        texts.push_back(select->column<std::optional<std::string>>(0).value_or(""));
    return texts;
}

// The part of a read-back line after its fixed prefix.
inline std::string lineText(const std::string& line, VKTDiagnosticFormat format) {
    if (format == VKTDiagnosticFormat::syslog) {
        auto at = line.find("[logs] ");
        return at == std::string::npos ? line : line.substr(at + 7);
    }
    auto at = line.find(": \"");
    return at == std::string::npos ? line : line.substr(at + 3, line.size() - at - 4);
}
