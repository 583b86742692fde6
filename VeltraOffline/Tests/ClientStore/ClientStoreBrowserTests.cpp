// The page's client store and the offline web application, in headless Chromium over the real
// encrypted store.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/URLLoading/URLResponse.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBasedWebAppProvider.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreWebViewPlugin.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

namespace {

namespace json = boost::json;

// No server answers here: everything the page gets comes from the store or the test.
constexpr const char* server = "https://server.example";
// Lies on the host that the fixture sets as server URL; InMemoryPages answers for it, so no
// request has to leave the process.
const std::string pageURL = std::string(server) + "/qx/page.html";

// Opens the shared database pool and sets the server URL for each test, then undoes both. Tests
// call serve() first and open() second, because a page can only load once a handler answers for
// its address. After that they drive the plugin through text() and settle() and check the tables
// with count().
class ClientStoreBrowserTest : public VeltraTest {
  protected:
    ClientStoreBrowserTest() {
        VKDDatabaseProviderPool::instance()->open();
        VKTVeltra::shared()->setServerURL(URL::make(server));
    }
    ~ClientStoreBrowserTest() override {
        // The proxy is shared by the whole process, so a handler left registered would go on
        // answering in later tests.
        for (const auto& handler : handlers)
            VKTWebViewProxy::shared()->removeResourceHandler(handler);
        // The pages go before the pool closes, so that none is left talking to a store that is
        // already shut.
        views.clear();
        VKTVeltra::shared()->setServerURL(std::nullopt);
        VKDDatabaseProviderPool::instance()->close();
    }

    // The view is also kept in views until the fixture ends. That is why tests may write auto&
    // view = *open(...): the returned pointer dies at once, but the view lives on. A failed load
    // is recorded as a test failure and the view is returned all the same.
    std::shared_ptr<VKTWebView> open(const URLRequest& request) {
        auto view = VKTWebView::make(CGRectZero, VKTWebViewConfiguration::make(),
                                     {VKTWebViewPluginClass::of<VKDClientStoreWebViewPlugin>()});
        auto log = std::make_shared<NavigationLog>();
        view->setNavigationDelegate(log);
        EXPECT_TRUE(loadAndWait(*view, request, *log));
        views.push_back({view, log});
        return view;
    }
    // Remembers the handler as well as registering it, since the destructor needs the same pointer
    // to remove it.
    void serve(std::shared_ptr<VKTWebResourceHandler> handler) {
        VKTWebViewProxy::shared()->addResourceHandler(handler);
        handlers.push_back(std::move(handler));
    }
    // String() turns whatever the script yields into text, so a boolean is compared as "false" and
    // a number as "12". A script without a result gives "<error>".
    static std::string text(VKTWebView& view, const std::string& script) {
        return evaluateText(view, "String(" + script + ")").value_or("<error>");
    }
    // A promise's outcome: "ok:<JSON>" or "<error name>:<message>".
    static std::string settle(VKTWebView& view, const std::string& call) {
        // The outcome is reset first; otherwise the wait below could end at once with the result
        // of the call before. A call that throws before it returns a promise never sets it and
        // ends as "<unsettled>".
        runInPage(view, "window.outcome = undefined; " + call +
                            ".then(v => window.outcome = 'ok:' + JSON.stringify(v),"
                            " e => window.outcome = e.name + ':' + e.message)");
        if (!waitForScript(view, "window.outcome !== undefined"))
            return "<unsettled>";
        return text(view, "window.outcome");
    }
    // A query without a row gives -1, which no COUNT(*) can return, so it cannot pass for an
    // expected count.
    static std::int64_t count(const std::string& sql) {
        auto statement =
            VKDClientStoreService::shared()->daoProvider()->connection(false)->prepare(sql);
        return statement->step() ? statement->column<std::int64_t>(0) : -1;
    }
    // A file in the store's storage and the document identifier the page names it by.
    static std::string storedFile(const std::string& name, const std::string& bytes) {
        // Only the file is written here. The row in offline_storage_referenced_files that ties it
        // to an item comes later, from writeItems or from the test's own insert.
        auto fileSystem = VKDClientStoreFileManager::fileSystem();
        fileSystem->createFile(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return fileSystem->getDocumentIdFromFileReference(name);
    }

    // The log is the view's navigation delegate, so the two are kept for the same time.
    struct Loaded {
        std::shared_ptr<VKTWebView> view;
        std::shared_ptr<NavigationLog> log;
    };
    std::vector<Loaded> views;
    std::vector<std::shared_ptr<VKTWebResourceHandler>> handlers;
};

}  // namespace

// Two items are written in one call, followed by a second list that must fail as a whole. The
// counts after the failure rely on the rows of the first write, so the order of the steps matters.
TEST_F(ClientStoreBrowserTest, ThePageWritesItemsWithActionsAsOneList) {
    serve(std::make_shared<InMemoryPages>(pageURL, "<html><body>store</body></html>"));
    auto& view = *open(URLRequest(URL::make(pageURL)));
    const auto first = storedFile("qxphoto1.jpg", "first");
    const auto second = storedFile("qxphoto2.jpg", "second");
    // The listener is in place before the write, so neither of the two events can be missed.
    runInPage(view,
              "window.events = [];"
              "window.vkt.plugins.clientstore.addEventListener('actionadded',"
              " () => window.events.push('actionadded'));");
    // Two actions in all: one belongs to item 'one' and is lax, the other comes in the second
    // argument and applies to no single item.
    const auto written = settle(
        view, "window.vkt.plugins.clientstore.writeItems([{type: 'qxPhoto', handle: 'one', url: '" +
                  first +
                  "', actions: [{metadata: {qxAction: 'attach'}, data: {qxCase: 'C-1'},"
                  " options: {lax: true}}]},"
                  " {type: 'qxPhoto', handle: 'two', url: '" +
                  second + "'}], [{metadata: {qxAction: 'note'}, data: {}}])");
    ASSERT_TRUE(written.starts_with("ok:[")) << written;
    // substr(3) drops "ok:". The array has one entry per action, not per item: an item without
    // actions gives "ok:[]" in the next test.
    EXPECT_EQ(json::parse(written.substr(3)).as_array().size(), 2u);
    ASSERT_TRUE(waitForScript(view, "window.events.length === 2"));
    // Both rows carry the flag, although only 'one' has an action of its own.
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage WHERE softflag = 3"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage_referenced_files"), 2);
    // Two actions are queued, but only the one with {lax: true} counts here; the note was given no
    // options.
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue WHERE isLax = 1"), 1);
    // The queue refers to the file by its stored name, not by the document identifier that the
    // page passed as url.
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue_referenced_data WHERE fileReferenceId = "
                    "'qxphoto1.jpg'"),
              1);

    // The third item's action needs a file it does not have: nothing of the list stays, and the
    // deletion the list marked is not carried out.
    const auto third = storedFile("qxphoto3.jpg", "third");
    const auto failed = settle(
        view,
        "window.vkt.plugins.clientstore.writeItems([{type: 'qxPhoto', handle: 'three', url: '" +
            third +
            "'}, {type: 'qxNote', handle: 'n', content: 'text', actions: [{metadata: {},"
            " data: {}}]}])");
    // Only the start of the message is compared; the details after it are left open.
    EXPECT_TRUE(failed.starts_with("CLIENT_DB_FAILURE:Failed to execute transactional actions "))
        << failed;
    // Still the totals of the first write. Item 'three' was valid and stood before the failing
    // one, so a count of 3 would mean that the list was only partly undone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 2);

    // Reads: patterns, identifiers, refusals.
    EXPECT_EQ(settle(view,
                     "window.vkt.plugins.clientstore.getItems([{type: 'qxPhoto', handle: "
                     "'o*'}]).then(items => items.map(i => i.handle + ' ' + (i.url ? 'url' "
                     ": 'content')))"),
              R"(ok:["one url"])");
    // The pattern that getItems just matched to 'one' is refused here, because getItem is meant
    // for exactly one item.
    EXPECT_EQ(settle(view, "window.vkt.plugins.clientstore.getItem('qxPhoto', 'o*')"),
              "ILLEGAL_ARGUMENTS:You cannot pass \"*\" as item handle. To retrieve more than one "
              "item use getItems() method");
    // Two stored items share the type, yet it is listed once; qxNote is absent because its list
    // was undone.
    EXPECT_EQ(settle(view, "window.vkt.plugins.clientstore.getItemTypes()"), R"(ok:["qxPhoto"])");
}

// The steps build on each other: the last error is read before and after the refused start, and
// the action queued later must survive the refusals made while the store is busy.
TEST_F(ClientStoreBrowserTest, ArgumentsAndStatesThePageGetsRefused) {
    serve(std::make_shared<InMemoryPages>(pageURL, "<html><body>store</body></html>"));
    auto& view = *open(URLRequest(URL::make(pageURL)));
    const std::string store = "window.vkt.plugins.clientstore.";
    // The slash in the type and the space in the handle are there for the URL check that follows.
    ASSERT_EQ(settle(view, store + "writeItems([{type: 'a/b', handle: 'x y', content: 'c'}])"),
              "ok:[]");
    // The slash becomes %2F and the space %20, so neither can break up the path. A decodeBase64 of
    // the wrong type and an unknown option do not make the call fail; only the extension shows in
    // the result.
    EXPECT_EQ(settle(view, store + "getItemUrl('a/b', 'x y', {decodeBase64: 'yes', "
                                   "fileExtension: 'pdf', other: 1})"),
              R"(ok:"clientstore://I/T/a%2Fb/x%20y/.pdf")");
    EXPECT_EQ(settle(view, store + "getItem('a/b', 'missing')"),
              "ITEM_NOT_FOUND:Could not find item with type: a/b and handle: missing.");

    // The missing item refused its promise but left no last error. This has to be read before
    // start() is tried, which does set one.
    EXPECT_EQ(text(view, "JSON.stringify(" + store + "lastError)"),
              R"({"message":null,"name":null})");
    // Each pair is a call and its exact outcome, so a change to a message's wording has to be made
    // here too. Some pairs separate similar cases: for setMaxNumberOfActionsPerRequest, 0 has the
    // right type but lies out of range, while 2.5 is refused for its type. start() stands last,
    // and its error is the one checked after the loop.
    const std::pair<std::string, std::string> refusals[] = {
        {"getItem(1, 'h')", "ILLEGAL_ARGUMENTS:Get item failed. Incorrect input data."},
        {"getItems([{type: 't', handle: 1}])",
         "ILLEGAL_ARGUMENTS:Get items failed. Incorrect input data."},
        {"getItemUrl('t')",
         "ILLEGAL_ARGUMENTS:GetItemUrl failed. Invalid item arguments. Type and handle expected "
         "as strings."},
        {"runQuery('SELECT 1', [1])",
         "ILLEGAL_ARGUMENTS:Could not run query: SELECT 1. Query args was expected as an array "
         "of strings."},
        {"runQuery('DELETE FROM queue')",
         "CLIENT_DB_FAILURE:Cannot run query DELETE FROM queue "
         "Query refused: the query would change the store."},
        {"getCustomTableSizes('t')",
         "ILLEGAL_ARGUMENTS:Could not get custom table sizes. Inocrrect tableNames"},
        {"writeItems([{type: 't', handle: 'h'}])",
         "ILLEGAL_ARGUMENTS:Write items failed. Unable to parse items data."},
        {"writeItems([], ['text'])",
         "ILLEGAL_ARGUMENTS:Write items failed. Unable to parse items data."},
        {"deleteItem('t', 'h', 'text')",
         "ILLEGAL_ARGUMENTS:Delete item failed. Unable to parse actions data."},
        {"addAction({a: 1})", "ILLEGAL_ARGUMENTS:Add action failed. Incorrect input data."},
        {"addAction({a: 1}, {b: 2}, {lax: 'yes'})",
         "ILLEGAL_ARGUMENTS:Add action failed. Incorrect input data."},
        {"removeAction('7')", "ILLEGAL_ARGUMENTS:Remove action failed. Incorrect input data."},
        {"getActionUrl(9999)", "INTERNAL:getActions returns empty result."},
        {"setFileForwardingState('on')",
         "INTERNAL:Unable to set FileForwardingState. Invalid input type. Expected bool, but "
         "obtained string"},
        {"setReportedTypes(['a', 2])",
         "ILLEGAL_ARGUMENTS:Unable to set ReportedTypes. Invalid input type. Expected array of "
         "String, but obtained array"},
        {"setMaxNumberOfActionsPerRequest(0)",
         "INTERNAL:Unable to set maxNumberOfActionsPerRequest. Allowed values are -1 or integers "
         "greater than 0"},
        {"setMaxNumberOfActionsPerRequest(2.5)",
         "INTERNAL:Unable to set setMaxNumberOfActionsPerRequest. Invalid input type. Expected "
         "int, but obtained number"},
        {"start()", "NOT_CONFIGURED:ClientStore configuration not set."},
    };
    for (const auto& [call, outcome] : refusals) {
        // Names the call in a failure's output, as all entries share one expectation.
        SCOPED_TRACE(call);
        EXPECT_EQ(settle(view, store + call), outcome);
    }
    // -1 is the one value below 1 that is accepted.
    EXPECT_EQ(settle(view, store + "setMaxNumberOfActionsPerRequest(-1)"), "ok:null");
    // Comparing the JSON text fixes the names, the numbers and the order of the keys.
    EXPECT_EQ(text(view, "JSON.stringify(" + store + "Progress)"),
              R"({"UPLOAD_STARTED":3,"UPLOAD_COMPLETED":4,"REQUEST_SENT":5,)"
              R"("RESPONSE_INCOMING":6,"RESPONSE_CONSUMED":7})");
    EXPECT_EQ(text(view, store + "Error.PROTOCOL_VERSION_TOO_HIGH + ' ' + Object.isFrozen(" +
                             store + "Error)"),
              "12 true");
    // A refused start is a failed run: the page's last error tells why.
    EXPECT_EQ(text(view, "JSON.stringify(" + store + "lastError)"),
              R"({"message":"ClientStore configuration not set.","name":"NOT_CONFIGURED"})");

    // Actions: listed, counted, and kept while the store is busy.
    ASSERT_TRUE(settle(view, store + "addAction({qxAction: 'a'}, {qxValue: 1}, {lax: true})")
                    .starts_with("ok:"));
    // The filter splits the queue: the single lax action counts for true and not for false.
    // Without an argument, as further down, it is counted as well.
    EXPECT_EQ(settle(view, store + "getQueuedActionsCount({lax: true})"), "ok:1");
    EXPECT_EQ(settle(view, store + "getQueuedActionsCount({lax: false})"), "ok:0");
    const auto listed = settle(view, store + "listActions(true)");
    ASSERT_TRUE(listed.starts_with("ok:")) << listed;
    // The answer is an object with one member per action, not an array, so the action is reached
    // through begin(). The size is asserted first, because begin() of an empty object must not be
    // dereferenced.
    const auto actions = json::parse(listed.substr(3)).as_object();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions.begin()->value().at("forwarded"), false);
    // A restored upload makes the service busy without a server or a configuration, and this test
    // has neither.
    VKDClientStoreService::shared()->restore(VKDRestoreData{VKDRestoredSessionType::filesUpload});
    EXPECT_EQ(settle(view, store + "clearActions()"),
              "ALREADY_STARTED:Actions queue cannot be cleared during Forwarding");
    // The same call was refused as NOT_CONFIGURED before; while the store is busy, that state is
    // what gets reported.
    EXPECT_EQ(settle(view, store + "start()"),
              "ALREADY_STARTED:ClientStore synchronization already started.");
    // The refused clearActions() removed nothing.
    EXPECT_EQ(settle(view, store + "getQueuedActionsCount()"), "ok:1");
    // Stopping frees the store; the page hears of it.
    runInPage(view, "window.stopped = false; " + store +
                        "addEventListener('synchronizationstopped', () => window.stopped = true);");
    EXPECT_EQ(settle(view, store + "stop()"), "ok:null");
    // busy is read only after the event has reached the page, not merely after the promise of
    // stop() has settled. The same clearActions() that was refused above then succeeds and empties
    // the queue.
    ASSERT_TRUE(waitForScript(view, "window.stopped === true"));
    EXPECT_EQ(text(view, store + "busy"), "false");
    EXPECT_EQ(settle(view, store + "clearActions()"), "ok:null");
    EXPECT_EQ(settle(view, store + "getQueuedActionsCount()"), "ok:0");
}

// Fills the store with a small web application, lets the provider serve it and checks what the
// page receives: scripts, a font, an item's content and a missing file.
TEST_F(ClientStoreBrowserTest, TheOfflineApplicationComesFromTheStore) {
    auto dao = VKDClientStoreService::shared()->daoProvider()->offlineStorage(false);
    auto references = VKDClientStoreService::shared()->daoProvider()->connection(false);
    // A resource takes three parts: an item without content, a row that names its file, and the
    // file itself. Type, handle and softflag 0 must agree in the first two, as they are what links
    // the row to the item.
    const auto resource = [&](const std::string& type, const std::string& handle,
                              const std::string& file, const std::string& bytes) {
        dao->insertLocalItem(type, handle, std::nullopt, 0);
        auto statement = references->prepare(
            "INSERT INTO offline_storage_referenced_files (offlineStorageType, "
            "offlineStorageHandle, offlineStorageSoftflag, fileReference) VALUES (?, ?, 0, ?)");
        // Bound parameters count from 1, whereas column() counts from 0.
        statement->bind(type, 1);
        statement->bind(handle, 2);
        statement->bind(file, 3);
        statement->step();
        storedFile(file, bytes);
    };
    // The script paths are relative, so they resolve against the entry point's address. The locale
    // script is asked for without a locale, which leaves the choice to the provider.
    resource("APP-RESOURCE-ENTRY-POINT", "qx/index.html", "qxindex.html",
             "<html><head><meta charset='utf-8'><script src='app/main.js'></script>"
             "<script src='operator/locale.js'></script></head><body>offline</body></html>");
    resource("APP-RESOURCE", "qx/app/main.js", "qxmain.js", "window.qxMain = 'ran';");
    // Four bytes are enough, since only the content type of the answer is looked at.
    resource("APP-RESOURCE", "qx/fonts/qx.woff2", "qxfont.woff2", "wOF2");
    resource("APP-RESOURCE", "operator/locale.js?locale=de_de", "qxlocalede.js",
             "window.qxLocale = 'de_de';");
    // The second locale is there so that a wrong choice shows: the page would then report en_us.
    resource("APP-RESOURCE", "operator/locale.js?locale=en_us", "qxlocaleen.js",
             "window.qxLocale = 'en_us';");
    // The locale is written de_DE here, but the stored handle ends in de_de, so the match has to
    // bridge the difference in case.
    dao->insertLocalItem("SYSTEMPAGE", "Code-Veltra-Requestor!qxRequestor",
                         R"({"qyUseLocale": "de_DE"})", 0);
    // Unlike the resources, this item holds its text as content in its row and needs no file.
    dao->insertLocalItem("harness", "Work-!qzVKAHarnessShell", "<p>harness shell</p>", 0);

    const auto& service = VKDClientStoreService::shared();
    auto provider = VKDClientStoreBasedWebAppProvider::make(
        service, service->offlineStorage(), VKDClientStoreFileManager::fileSystem());
    // The entry point is not relied on right after make(): the main queue is pumped until the
    // address names the stored index page, and only then is it opened.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return provider->entryPointURL().url()->absoluteString().ends_with("qx/index.html");
    }));
    serve(provider->webResourceHandler());
    auto& view = *open(provider->entryPointURL());
    // Both are ordinary blocking scripts, so they have run once the page has loaded and need no
    // further wait.
    EXPECT_EQ(text(view, "window.qxMain"), "ran");
    EXPECT_EQ(text(view, "window.qxLocale"), "de_de");
    // The four fetches may finish in any order, so each sets its own key and the wait counts keys.
    // The missing file sets its key on an answer and on a failure alike; if one of the others
    // failed, its key would stay unset and the wait would not succeed.
    runInPage(view,
              "window.got = {};"
              "fetch('app/main.js').then(r => window.got.script = r.headers.get('content-type'));"
              "fetch('fonts/qx.woff2').then(r => window.got.font = r.headers.get('content-type'));"
              "fetch('work?qyActivity=@baseclass.doUIAction&action=openAssignment')"
              ".then(r => r.text()).then(t => window.got.harness = t);"
              "fetch('missing.css').then(r => window.got.missing = r.status,"
              " e => window.got.missing = 'failed');");
    ASSERT_TRUE(waitForScript(view, "Object.keys(window.got).length === 4"));
    // Only the charset is checked, so the script's media type itself may vary.
    EXPECT_EQ(text(view, "window.got.script").find("; charset=utf-8") != std::string::npos, true)
        << text(view, "window.got.script");
    EXPECT_EQ(text(view, "window.got.font"), "font/woff2");
    EXPECT_EQ(text(view, "window.got.harness"), "<p>harness shell</p>");
    // A status other than 200 and a failed request, recorded as 'failed', both pass; what must not
    // happen is an ordinary success.
    EXPECT_NE(text(view, "window.got.missing"), "200");
}
