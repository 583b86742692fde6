#pragma once
// SQL that a page or the UI engine supplies runs only as a read. The connections it runs on
// refuse, at SQLite's authorizer, attaching and detaching databases, transaction control and
// pragmas that change a setting; a supplied text must be one statement with nothing after it that
// SQLite itself calls read-only. Refusals are code 4 (CLIENT_DB_FAILURE) and change nothing.

#include <memory>
#include <string>

class VKTSQLiteConnection;
class VKTSQLiteStatement;

// Installed on every read-only connection of the client store, after its own settings.
void VKDInstallReadOnlyAuthorizer(VKTSQLiteConnection& connection);

// The one statement of `sql`, prepared and not stepped; throws code 4 for anything else.
std::shared_ptr<VKTSQLiteStatement> VKDPrepareReadOnlyQuery(
    const std::shared_ptr<VKTSQLiteConnection>& connection, const std::string& sql);
