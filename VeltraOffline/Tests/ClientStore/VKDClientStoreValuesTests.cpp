#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <set>
#include <thread>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/UserDefaults.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/ClientStore/VKDOrderedDictionary.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKDRandomDataGenerator.h"
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryData.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadsNotifications.h"

namespace {

namespace json = boost::json;
using Items = std::optional<std::vector<URLQueryItem>>;

class VKDPrivateDataStorageTest : public VeltraTest {
  protected:
    VKDPrivateDataStorageTest() { UserDefaults::resetStandardUserDefaults(); }
};

}  // namespace

TEST(VKDClientStoreConfiguration, TheServiceURLsCarryTheExtraQueryItems) {
    struct Case {
        const char* serviceURL;
        Items extra;
        const char* synchronizationURL;
        const char* binaryURL;
    };
    const Case cases[] = {
        {"https://s.example/kx", std::nullopt,
         "https://s.example/kx/offlinehttp/DataSync/qzSynchronizationService",
         "https://s.example/kx/offlinehttp/DataSync/qzBinaryUploadService"},
        {"https://s.example/kx", Items(std::vector<URLQueryItem>{}),
         "https://s.example/kx/offlinehttp/DataSync/qzSynchronizationService",
         "https://s.example/kx/offlinehttp/DataSync/qzBinaryUploadService"},
        {"https://s.example/kx?x=2", Items({{"a", "1"}, {"x", "3"}}),
         "https://s.example/kx/offlinehttp/DataSync/qzSynchronizationService?x=2&a=1&x=3",
         "https://s.example/kx/offlinehttp/DataSync/qzBinaryUploadService?x=2&a=1&x=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serviceURL);
        VKDClientStoreNiceConfiguration nice;
        nice.setServiceURL(URL::make(c.serviceURL));
        nice.setAdditionalQueryItems(c.extra);
        const auto resolved = nice.configuration();
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->protocolVersion(), 5);
        EXPECT_EQ(resolved->synchronizationServiceURL().absoluteString(), c.synchronizationURL);
        EXPECT_EQ(resolved->binaryServiceURL().absoluteString(), c.binaryURL);
        EXPECT_EQ(resolved->queryItems(), c.extra);
        EXPECT_EQ(*nice.configuration(), *resolved);
    }
    // Without a service URL there is no configuration, and nothing stops.
    EXPECT_EQ(VKDClientStoreNiceConfiguration().configuration(), nullptr);
}

TEST_F(VKDPrivateDataStorageTest, SettingsLiveInOneDictionaryAndKeepEveryWrite) {
    VKDPrivateDataStorage storage;
    EXPECT_FALSE(storage.fileForwarding());
    EXPECT_FALSE(storage.numberOfChunks());
    EXPECT_TRUE(storage.reportedTypes().empty());
    EXPECT_FALSE(storage.preliminaryData());

    storage.setValue(std::int64_t{3}, VKDPrivateDataStorage::numberOfChunksKey);
    EXPECT_EQ(storage.numberOfChunks(), 3);
    storage.setValue(std::nullopt, VKDPrivateDataStorage::numberOfChunksKey);
    EXPECT_FALSE(storage.numberOfChunks());
    storage.setValue(std::int64_t{7}, VKDPrivateDataStorage::reportedTypesKey);
    EXPECT_TRUE(storage.reportedTypes().empty());
    storage.setValue(PropertyList::Data{'{', 'x'}, VKDPrivateDataStorage::preliminaryDataKey);
    EXPECT_FALSE(storage.preliminaryData());

    // Writers of different keys on different threads all last.
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([&storage, i] {
            for (int round = 0; round < 25; ++round)
                storage.setValue(std::int64_t{round}, "qxKey" + std::to_string(i));
        });
    for (auto& writer : writers)
        writer.join();
    const auto stored =
        UserDefaults::standard()->dictionaryForKey(VKDPrivateDataStorage::storageKey);
    ASSERT_TRUE(stored);
    for (int i = 0; i < 8; ++i) {
        const auto* value = stored->find("qxKey" + std::to_string(i));
        ASSERT_TRUE(value) << i;
        EXPECT_EQ(*value->integerValue(), 24);
    }
}

TEST(VKDClientStoreIdGenerator, IdentifiersHaveTheirLengthsAndAlphabet) {
    const auto installation = VKDClientStoreIdGenerator::installationId();
    const auto synchronization = VKDClientStoreIdGenerator::synchronizationId();
    EXPECT_EQ(installation.size(), 32u);
    EXPECT_EQ(synchronization.size(), 16u);
    for (char c : installation + synchronization)
        EXPECT_TRUE(isASCIIAlphanumeric(c)) << c;
    EXPECT_EQ(VKDRandomDataGenerator::randomString(0), "");
    EXPECT_NE(VKDClientStoreIdGenerator::installationId(), installation);
}

TEST(VKDPreliminaryData, SizesShownToTheUser) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"52428.8", "0.1 MB"}, {"104857.6", "0.1 MB"},  {"3145728", "3.0 MB"},
        {"4194304", "4 MB"},   {"123456789", "118 MB"}, {"12 MB", std::nullopt},
        {" 12", std::nullopt}, {"", std::nullopt}};
    for (const auto& [size, text] : cases) {
        SCOPED_TRACE(size);
        VKDPreliminaryData data{true, size, std::nullopt, std::nullopt};
        EXPECT_EQ(data.estimatedSizeText(), text);
    }
    EXPECT_FALSE(VKDPreliminaryData{}.estimatedSizeText());
}

TEST(VKDPreliminaryData, DecodingNeedsTheEstimationFlag) {
    EXPECT_THROW(VKDPreliminaryData::decode(json::parse(R"({"offlineDownloadSize": "1"})")),
                 std::exception);
    const auto minimal =
        VKDPreliminaryData::decode(json::parse(R"({"isOfflineDownloadEstimationEnabled": true})"));
    EXPECT_EQ(minimal, (VKDPreliminaryData{true, std::nullopt, std::nullopt, std::nullopt}));
    const VKDPreliminaryData full{false, "12", "DemoApp", "DemoApp:Users"};
    EXPECT_EQ(VKDPreliminaryData::decode(full.encodedBytes()), full);
    EXPECT_EQ(json::serialize(minimal.encode()), R"({"isOfflineDownloadEstimationEnabled":true})");
    EXPECT_EQ(VKDRestoredSessionTypeFromRaw("synchronization"),
              VKDRestoredSessionType::synchronization);
    EXPECT_FALSE(VKDRestoredSessionTypeFromRaw("Synchronization"));
}

TEST(VKDOrderedDictionary, KeysKeepTheOrderTheyWereAddedIn) {
    VKDMutableOrderedDictionary dictionary;
    dictionary["B"] = 1;
    dictionary["A"] = 2;
    dictionary["B"] = 3;
    EXPECT_EQ(json::serialize(dictionary), R"({"B":3,"A":2})");
    VKDOrderedInsert(dictionary, "A", 4, 0);
    EXPECT_EQ(json::serialize(dictionary), R"({"A":4,"B":3})");
    VKDOrderedInsert(dictionary, "Z", 5, 2);
    VKDOrderedInsert(dictionary, "Y", 6, 1);
    EXPECT_EQ(json::serialize(dictionary), R"({"A":4,"Y":6,"B":3,"Z":5})");
    VKDOrderedRemove(dictionary, "A");
    VKDOrderedRemove(dictionary, "absent");
    EXPECT_EQ(json::serialize(dictionary), R"({"Y":6,"B":3,"Z":5})");
}

TEST(VKDClientStoreStatus, RawValuesAndNotificationNames) {
    EXPECT_FALSE(VKDClientStoreEventFromRaw(5));
    EXPECT_EQ(VKDClientStoreEventFromRaw(3), VKDClientStoreEvent::succeeded);
    EXPECT_FALSE(VKDClientStoreProgressPhaseFromRaw(8));
    EXPECT_EQ(description(VKDClientStoreProgressPhase::debundlingStarted), "debundlingStarted");
    EXPECT_EQ(VKDClientStoreProgressPhaseAllCases.size(), 8u);

    EXPECT_EQ(VKDClientStoreDidAddActionNotification().name(),
              "VeltraOffline.VKDClientStoreDidAddActionNotification");
    EXPECT_EQ(VKDDataUploadFailedNotification("qx", VKDDataUploadError::networkError("504")).name(),
              "VeltraOffline.VKDDataUploadFailedNotification");
    // An observer of one class hears nothing of another.
    NotificationCenter center;
    int added = 0;
    int removed = 0;
    auto addedToken = addVKDObserver<VKDClientStoreDidAddActionNotification>(
        [&](const auto&) { ++added; }, center);
    auto removedToken = addVKDObserver<VKDClientStoreDidRemoveActionNotification>(
        [&](const auto&) { ++removed; }, center);
    postVKDNotification(std::make_shared<VKDClientStoreDidRemoveActionNotification>(), center);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(removed, 1);
    // A plain notification of the same name carries no object and reaches no observer.
    center.post(VKDClientStoreDidAddActionNotification::notificationName);
    EXPECT_EQ(added, 0);
}

TEST(VKDClientStoreForwardAction, ActionsFromDictionaries) {
    EXPECT_FALSE(VKDClientStoreForwardAction::with(json::parse(R"({"metadata": []})").as_object()));
    EXPECT_FALSE(VKDClientStoreForwardAction::with(json::parse(R"({"metadata": {}})").as_object()));
    const auto lax = VKDClientStoreForwardAction::with(
        json::parse(R"({"metadata": {"a": 1}, "data": {}, "isLax": false, "lax": true,
                       "silent": "yes"})")
            .as_object());
    ASSERT_TRUE(lax);
    EXPECT_TRUE(lax->isLax());
    EXPECT_FALSE(lax->isSilent());
    EXPECT_EQ(lax->metadataStringified(), R"({"a":1})");
    EXPECT_EQ(description(VKDClientStoreForwardActionOptions::fromRaw(5)), "[lax, silent]");
    EXPECT_EQ(description(VKDClientStoreForwardActionOptions()), "[]");
    EXPECT_EQ(VKDDataUploadError::networkError("a"), VKDDataUploadError::networkError("b"));
    EXPECT_FALSE(VKDDataUploadError::networkError("a") == VKDDataUploadError::invalidState("a"));
}
