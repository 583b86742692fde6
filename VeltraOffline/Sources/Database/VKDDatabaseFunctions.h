#pragma once
// The display-formatting SQL functions of the read-write client-store connection:
// VKDFormatDate, VKDFormatDateTime, VKDFormatTime (epoch milliseconds) and VKDFormatNumber.
// Each call formats with formatters of its own thread, so connections may call them at once.

class VKTSQLiteConnection;

class VKDDatabaseFunctions {
  public:
    // Registers the four functions as deterministic and innocuous (they run inside triggers);
    // stops at the first failure with VKTSQLiteError.
    static void registerOn(VKTSQLiteConnection& connection);
};
