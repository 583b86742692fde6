/*
 * Runs work on the queue of offline actions by passing it to the action-queue DAO that the
 * provider in the data access supplies. The flag given to the provider matches the action's
 * readOnly(): true for get, list and count, false for the rest. Adding an action for an item
 * builds on two other actions here: the plain add yields the id, which then links the item's file
 * to the queued row. Work that answers no data returns an empty result.
 */
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageQueueActions.h"

#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

VKDOfflineStorageResult VKDOfflineStorageGetAction::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    // An unknown id gives an empty list, not an error. The id is turned into text because the
    // dictionary values are strings: 7 becomes "7".
    return VKDGuarded("Cannot get action: ", [&] {
        VKDStringDictionaries actions;
        for (const auto& record : dataAccess.daoProvider->actionQueue(true)->getActions(actionId_))
            actions.push_back({{"actionId", std::to_string(record.actionId)},
                               {"metadata", record.metadata},
                               {"data", record.data}});
        return VKDOfflineStorageResult(std::move(actions));
    });
}

VKDOfflineStorageResult VKDOfflineStorageDeleteAction::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    // The result is empty whether or not a row was removed, so a caller cannot tell the two apart
    // from it.
    dataAccess.daoProvider->actionQueue(false)->deleteNotForwardedAction(identifier_);
    return {};
}

VKDOfflineStorageResult VKDOfflineStorageAddAction::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return VKDGuarded("Cannot add action: ", [&] {
        return VKDOfflineStorageResult(dataAccess.daoProvider->actionQueue(false)->insert(
            action_.metadataStringified(), action_.dataStringified(), action_.isLax(),
            action_.isNegligible(), action_.isSilent()));
    });
}

VKDOfflineStorageResult VKDOfflineStorageAddActionWithItemReference::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    // The insert has to come first, because the file link is stored against the id it answers. If
    // a later step throws, nothing here takes the row out again; undoing it is up to the code that
    // runs the action.
    const auto added = VKDOfflineStorageAddAction::doAction(dataAccess);
    const auto* id = std::get_if<std::int64_t>(&added);
    // Without an integer in the result there is no id to link the file to.
    if (!id)
        throw VKDClientStoreError::create("Cannot add action for item " + handle_,
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    VKDGuarded("Cannot add action with file reference for item " + handle_ + ": ", [&] {
        // The handle goes before the type here, the reverse of this class's constructor. Both are
        // strings, so a swap would still compile.
        const auto file =
            dataAccess.daoProvider->fileReferences(false)->getRequiredFileReference(handle_, type_);
        VKDOfflineStorageAddFileReference(*id, file).doAction(dataAccess);
        // The uploads queue is optional: without one the link is still stored, but no upload is
        // added.
        if (dataAccess.uploadsQueue)
            dataAccess.uploadsQueue->addUpload(file);
    });
    return *id;
}

VKDOfflineStorageResult VKDOfflineStorageAddFileReference::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    VKDGuarded("Cannot add file reference " + fileReferenceId_ + ": ", [&] {
        // The link takes the queue id as text, so 42 is passed as "42".
        dataAccess.daoProvider->actionQueue(false)->insertReferencedData(std::to_string(queueId_),
                                                                         fileReferenceId_);
    });
    return {};
}

VKDOfflineStorageResult VKDOfflineStorageClearActions::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    dataAccess.daoProvider->actionQueue(false)->deleteAllActions();
    return {};
}

VKDOfflineStorageResult VKDOfflineStorageListActions::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return dataAccess.daoProvider->actionQueue(true)->listActions(getDetails_, options_);
}

VKDOfflineStorageResult VKDOfflineStorageQueuedActionCount::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return dataAccess.daoProvider->actionQueue(true)->getActionsCount(options_);
}
