-- The base schema of a new client-store database: every table that is not made at run time.
-- offline_storage has a unique index beside its primary key so that a duplicate staged item is
-- reported with the unique-index result (2067) that the duplicate report looks for.

CREATE TABLE offline_storage (
    type VARCHAR(100) NOT NULL,
    handle VARCHAR(200) NOT NULL,
    softflag INTEGER DEFAULT 0,
    siip TEXT DEFAULT NULL,
    content TEXT,
    PRIMARY KEY (type, handle, softflag)
);
CREATE UNIQUE INDEX offline_storage_pk_index ON offline_storage (type, handle, softflag);
CREATE INDEX offline_storage_handle_softflag_index ON offline_storage (type, softflag);

CREATE TABLE offline_storage_referenced_files (
    offlineStorageType VARCHAR(100) NOT NULL,
    offlineStorageHandle VARCHAR(200) NOT NULL,
    offlineStorageSoftflag INTEGER DEFAULT 0,
    fileReference VARCHAR(128) NOT NULL,
    FOREIGN KEY (offlineStorageType, offlineStorageHandle, offlineStorageSoftflag)
    REFERENCES offline_storage(type, handle, softflag) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX offline_storage_referenced_files_item_index
    ON offline_storage_referenced_files (offlineStorageType, offlineStorageHandle, offlineStorageSoftflag);

CREATE TABLE synchronizationinfo (
    id INTEGER UNIQUE NOT NULL,
    installationId TEXT DEFAULT NULL,
    synchronizationId TEXT DEFAULT NULL,
    synchronizationTimestamp INTEGER DEFAULT 0,
    expectedItemNumber INTEGER DEFAULT 0,
    currentItemNumber INTEGER DEFAULT 0,
    currentReadBytes INTEGER DEFAULT 0,
    currentHandle TEXT DEFAULT NULL,
    currentType TEXT DEFAULT NULL,
    currentCUDKey TEXT DEFAULT NULL,
    lastSyncType INTEGER DEFAULT 0,
    smartStamp INTEGER DEFAULT 0
);

CREATE TABLE info (
    key TEXT UNIQUE NOT NULL,
    value TEXT
);

CREATE TABLE schema_info (
    tableName TEXT,
    indices TEXT,
    columns TEXT,
    softflag INTEGER DEFAULT 0,
    virtual TEXT DEFAULT '0'
);

CREATE TABLE custom_tables_metadata (
    tableName TEXT NOT NULL,
    ctip TEXT,
    softflag INTEGER DEFAULT 0,
    UNIQUE (tableName, softflag)
);

CREATE TABLE queue (
    id INTEGER PRIMARY KEY,
    metadata TEXT,
    data TEXT,
    isLax INTEGER DEFAULT 0,
    isNegligible INTEGER DEFAULT 0,
    isSilent INTEGER DEFAULT 0,
    forwarded INTEGER DEFAULT 0,
    invalid INTEGER DEFAULT 0
);

CREATE TABLE queue_referenced_data (
    queueId INTEGER NOT NULL REFERENCES queue(id) ON DELETE CASCADE,
    fileReferenceId TEXT
);
CREATE INDEX queue_referenced_data_queue_index ON queue_referenced_data (queueId);

CREATE TABLE uploads (
    fileReferenceId TEXT PRIMARY KEY NOT NULL,
    status TEXT,
    fileTransferredBytes INTEGER DEFAULT 0,
    fileTransferStartTime INTEGER DEFAULT 0,
    fileTransferEndTime INTEGER DEFAULT 0,
    details TEXT
);

CREATE TABLE search_configuration_stage (data TEXT NOT NULL);
