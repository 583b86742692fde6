// The server work of the use cases through the facade's registry against the local case API
// server: following per server mode, operator profiles per mode, attachments with their
// progress, search with its ranking and status filter, filtered and single-item data-page
// queries with their exact bodies, and the bad answers each refuses.

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Tests/UseCases/RegistryFixture.h"
#include "TestSupport/TemporaryHome.h"
#include "TestSupport/TestLabels.h"

namespace orvane {
namespace {

using testing::UseCaseRegistry;

// Runs use cases over HTTP against a local server and checks both ends: what the awaited task
// returns or throws, and which requests the server recorded. build() makes a facade for one server
// mode and hands out its use cases; a test that needs both modes destroys the first facade before
// building the second, as the fixture's destructor reaches only the one it still holds. Rows and
// canned answers are set on `caseApi` before the call that meets them. Recorded requests pile up
// within a test until clearRequests(), so expected counts include earlier calls.
class ServerUseCases : public UseCaseRegistry {
  protected:
    std::vector<RecordedRequest> sent(const std::string& method, const std::string& path) const {
        return server.requests(method, caseApi->apiPath() + path);
    }
};
VELTRA_FIXTURE_STARTS_SERVERS(ServerUseCases);

// Progress reports, from whichever thread they come.
struct ProgressLog {
    // The callback captures `this`, so the log has to outlive the transfer it is given to.
    std::function<void(double)> callback() {
        return [this](double value) {
            std::lock_guard lock(mutex);
            values.push_back(value);
        };
    }
    // Returns a copy made under the lock, which the caller can walk while reports may still
    // arrive.
    std::vector<double> taken() {
        std::lock_guard lock(mutex);
        return values;
    }
    std::mutex mutex;
    std::vector<double> values;
};

TEST_F(ServerUseCases, FollowingGoesToTheCasesOrTheObjectsOfTheServerMode) {
    struct Case {
        bool skyramp;
        std::string kind;
        std::string kept;
        std::string dropped;
    };
    // The server outlives both rounds, so each mode has ids of its own; followers left by the
    // first round cannot satisfy the second.
    for (const Case& c :
         {Case{false, "cases", "Q-1", "Q-2"}, Case{true, "objects", "Q-3", "Q-4"}}) {
        SCOPED_TRACE(c.kind);
        // Cleared per round, since the followed list is requested at the same path in both modes
        // and is expected once.
        server.clearRequests();
        std::shared_ptr<UseCases> useCases = build(c.skyramp);
        std::shared_ptr<ToggleFollow> toggle = useCases->common().toggleFollow();
        // The flag is the present state: false sends a follow, true takes it back. `kept` is
        // followed once; `dropped` is followed and then released.
        test::awaitTask(toggle->invoke(c.kept, false));
        test::awaitTask(toggle->invoke(c.dropped, false));
        test::awaitTask(toggle->invoke(c.dropped, true));
        auto posts = sent("POST", "/" + c.kind + "/" + c.kept + "/followers");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].body, R"({"users":[{"ID":"operator-1"}]})");
        // The operator's id is part of the path when unfollowing, with an empty body, whereas
        // following puts it in the body.
        auto deletes = sent("DELETE", "/" + c.kind + "/" + c.dropped + "/followers/operator-1");
        ASSERT_EQ(deletes.size(), 1u);
        EXPECT_EQ(deletes[0].body, "");
        EXPECT_EQ(caseApi->dataViews().followers(c.kind, c.dropped).size(), 0u);

        std::vector<std::string> followed =
            test::awaitTask(useCases->widget().fetchFollowedIds()->invoke());
        EXPECT_TRUE(std::find(followed.begin(), followed.end(), c.kept) != followed.end());
        EXPECT_TRUE(std::find(followed.begin(), followed.end(), c.dropped) == followed.end());
        auto listed = sent("POST", "/data_views/D_qxGetAllFollowedCases");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].body, "{}");
        // The next build() overwrites `facade`, so this one is shut down first.
        facade->onDestroy();
        facade.reset();
    }
}

TEST_F(ServerUseCases, AFollowNeedsTheOperatorAndReportsTheServersConflict) {
    std::shared_ptr<ToggleFollow> toggle = build(false)->common().toggleFollow();
    // The canned 409 replaces the server's own answer for this path.
    caseApi->setAnswer("POST", "/cases/Q-9/followers", {409, "{}", {}});
    try {
        test::awaitTask(toggle->invoke("Q-9", false));
        // Reached only if nothing was thrown; an exception of another type leaves the try block
        // and fails the test as well.
        ADD_FAILURE() << "no conflict";
    } catch (const ClientErrorException& e) {
        EXPECT_EQ(std::get<HttpFailure>(e.failure()).code, 409);
    }
    server.clearRequests();
    // The use case already exists at this point, so the operator's id has to be read on each call
    // and not kept from creation.
    authorization->operatorId = std::nullopt;
    try {
        test::awaitTask(toggle->invoke("Q-9", false));
        ADD_FAILURE() << "followed without an operator";
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Missing operatorId");
    }
    // The refusal comes before any request is sent, not from the server.
    EXPECT_TRUE(caseApiRequests().empty());
}

TEST_F(ServerUseCases, FollowedRowsWithoutAnInstanceKeyFailTheList) {
    std::shared_ptr<FetchFollowedIds> fetch = build(false)->widget().fetchFollowedIds();
    // The second row has an ID but no qzInsKey. One such row fails the whole list; it is not
    // skipped.
    caseApi->dataViews().setRows("D_qxGetAllFollowedCases",
                                 R"([{"qzInsKey": "Q-1"}, {"ID": "Q-2"}])");
    EXPECT_THROW(test::awaitTask(fetch->invoke()), NullValueException);
    // A key that is present but is a number gives a different error from a missing one.
    caseApi->dataViews().setRows("D_qxGetAllFollowedCases", R"([{"qzInsKey": 7}])");
    EXPECT_THROW(test::awaitTask(fetch->invoke()), TypeCastException);
}

// The manager's name is empty while qyReportTo is filled, which exercises the fallback between the
// two. The empty title has no such fallback.
constexpr const char* kProfile =
    R"({"qyUserName": "Ann Lee", "qyTitle": "", "qyPosition": "Lead", "qyOrganization": "Qx Org",
        "qyReportToUserName": "", "qyReportTo": "boss@example.com", "qyTelephone": "+31 20",
        "qyEmailAddress": "ann@example.com"})";

TEST_F(ServerUseCases, OperatorProfilesComeFromTheDataViewOfTheServerMode) {
    // A quote in the id stays inside the one member of the parameters.
    const std::string id = "op\"1";
    caseApi->dataViews().setOperator(id, kProfile);

    std::shared_ptr<FetchOperatorDetails> aurivo = build(false)->widget().fetchOperatorDetails();
    view::OperatorDetails details = test::awaitTask(aurivo->invoke(id));
    EXPECT_EQ(details.userName, "Ann Lee");
    EXPECT_EQ(details.emailAddress, "ann@example.com");
    EXPECT_EQ(details.title, "");
    EXPECT_EQ(details.position, "Lead");
    EXPECT_EQ(details.organization, "Qx Org");
    // The empty qyReportToUserName gives way to qyReportTo; an empty title, by contrast, stays
    // empty.
    EXPECT_EQ(details.reportToUserName, "boss@example.com");
    EXPECT_EQ(details.telephone, "+31 20");
    auto gets = sent("GET", "/data_views/D_qyOperatorMiniProfile");
    ASSERT_EQ(gets.size(), 1u);
    // The id op"1 must arrive escaped inside a JSON string, here carried in a query parameter.
    EXPECT_EQ(gets[0].parameters.find("dataViewParameters")->second, R"({"opname":"op\"1"})");
    facade->onDestroy();
    facade.reset();

    std::shared_ptr<FetchOperatorDetails> skyramp = build(true)->widget().fetchOperatorDetails();
    details = test::awaitTask(skyramp->invoke(id));
    // In this mode just the name and the email are filled; the other members keep their defaults.
    EXPECT_EQ(details, (view::OperatorDetails{"Ann Lee", "ann@example.com"}));
    auto posts = sent("POST", "/data_views/UserByBusinessID");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"dataViewParameters":[{"BusinessID":"op\"1"}]})");
}

TEST_F(ServerUseCases, AProfileLackingAnyMemberFailsClearly) {
    std::shared_ptr<FetchOperatorDetails> aurivo = build(false)->widget().fetchOperatorDetails();
    caseApi->dataViews().setOperator("op-2", R"({"qyUserName": "Ann"})");
    EXPECT_THROW(test::awaitTask(aurivo->invoke("op-2")), NullValueException);
    // A successful answer without the expected profile member fails like a profile with members
    // missing.
    caseApi->setAnswer("GET", "/data_views/D_qyOperatorMiniProfile", {200, R"({"other": {}})", {}});
    EXPECT_THROW(test::awaitTask(aurivo->invoke("op-2")), NullValueException);
    facade->onDestroy();
    facade.reset();

    std::shared_ptr<FetchOperatorDetails> skyramp = build(true)->widget().fetchOperatorDetails();
    // The first row is complete and the second has no Email, so the call fails although a usable
    // row comes first.
    caseApi->dataViews().setRows("UserByBusinessID",
                                 R"([{"Name": "Ann", "Email": "a@example.com"}, {"Name": "Bo"}])");
    EXPECT_THROW(test::awaitTask(skyramp->invoke("op-2")), NullValueException);
    // No rows at all is reported as a missing element, not as a missing value.
    caseApi->dataViews().setRows("UserByBusinessID", "[]");
    EXPECT_THROW(test::awaitTask(skyramp->invoke("op-2")), NoSuchElementException);
}

TEST_F(ServerUseCases, AnUploadReportsItsProgressAndAnswersTheFilesId) {
    TemporaryHome home;
    std::shared_ptr<UseCases> useCases = build(false);
    const std::filesystem::path file = home.root() / "qxReceipt.pdf";
    // The temporary stream closes at the end of this statement, so all 20000 bytes are on disk
    // before the upload opens the file.
    std::ofstream(file, std::ios::binary) << std::string(20000, 'r');
    ProgressLog progress;
    const std::string id = test::awaitTask(
        useCases->widget().uploadAttachment()->invoke(file.string(), progress.callback()));
    EXPECT_EQ(id, "UP-1");
    std::vector<double> values = progress.taken();
    // With at least two reports, the first and the last are separate ones. Equal neighbours are
    // allowed by the order check below.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_EQ(values.back(), 100.0);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    ASSERT_EQ(caseApi->uploads().size(), 1u);
    EXPECT_EQ(caseApi->uploads()[0].fileName, "qxReceipt.pdf");

    // An empty file is refused before anything is sent.
    const std::filesystem::path empty = home.root() / "empty.txt";
    std::ofstream(empty, std::ios::binary).flush();
    ProgressLog refused;
    EXPECT_ANY_THROW(test::awaitTask(
        useCases->widget().uploadAttachment()->invoke(empty.string(), refused.callback())));
    // The start is reported before the file is refused, so a caller sees 0 and then the error.
    EXPECT_EQ(refused.taken(), std::vector<double>{0.0});
    // The one upload counted here is the first file's.
    EXPECT_EQ(sent("POST", "/attachments/upload").size(), 1u);
}

TEST_F(ServerUseCases, ADownloadLandsInAFileAndAMissingAttachmentFails) {
    TemporaryHome home;
    std::shared_ptr<UseCases> useCases = build(false);
    // The id contains a space, so it has to survive the trip through the request path.
    caseApi->setAttachment("LINK-ATT 1",
                           {std::string(5000, 'x'), {{"Content-Type", "application/pdf"}}});
    ProgressLog progress;
    const std::string path = test::awaitTask(
        useCases->widget().downloadAttachment()->invoke("LINK-ATT 1", progress.callback()));
    // The task answers with the path of a local file; its whole content is compared, not just its
    // size.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(5000, 'x'));
    std::vector<double> values = progress.taken();
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_EQ(values.back(), 100.0);
    auto gets = sent("GET", "/attachments/LINK-ATT 1");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].query, "mode=string");

    ProgressLog missing;
    try {
        test::awaitTask(
            useCases->widget().downloadAttachment()->invoke("LINK-ATT 404", missing.callback()));
        ADD_FAILURE() << "downloaded a missing attachment";
    } catch (const ClientErrorException& e) {
        EXPECT_EQ(std::get<HttpFailure>(e.failure()).code, 404);
    }
    // A failed download stops at the starting report and does not claim to be complete.
    EXPECT_EQ(missing.taken(), std::vector<double>{0.0});
}

TEST_F(ServerUseCases, ASearchRanksCaseIdsAndKeepsTheChosenStatuses) {
    std::shared_ptr<SearchResult> search = build(false)->widget().searchResult();
    // The metadata decides how values are formatted: a DateTime marked "Date only" becomes a Date
    // label, and a TimeOfDay becomes a Time label. qxNote is not described here at all.
    caseApi->dataViews().setMetadata(
        "D_qySearch",
        R"({"classID": "Qx-Search", "className": "Search", "structure": "list", "isQueryable": true,
            "isSearchable": true, "name": "D_qySearch", "fields": [
            {"fieldID": "qxUpdated", "name": "Updated", "dataType": "DateTime", "fieldType": "Date only",
             "category": "", "isReadOnly": true},
            {"fieldID": "qxDue", "name": "Due", "dataType": "TimeOfDay", "category": "", "isReadOnly": true}],
            "parameters": []})");
    // The order is chosen so that ranking must move rows: the exact match for "w-12" is second and
    // the weaker matches follow a row that does not match.
    caseApi->dataViews().setRows("D_qySearch", R"([
        {"qzInsKey": "QX-WORK W-1", "qzWorkStatus": "Open", "qxUpdated": "2024-01-01"},
        {"qzInsKey": "QX-WORK W-12", "qzWorkStatus": "Resolved-Completed", "qxDue": "10:00:00"},
        {"qzInsKey": "QX-WORK W-123", "qzWorkStatus": "Resolved-Withdrawn", "qxNote": {"a": 1}},
        {"qzInsKey": "QX-WORK XW-12", "qzWorkStatus": "Pending"},
        {"qzInsKey": "QX-WORK W-9"}])");
    view::SearchViewState::Filters filters;
    filters.caseTypes = {{true, "Qx-Work-Claim", "Claim"}, {true, "Qx-Work-Order", "Order"}};
    auto ids = [](const std::vector<view::SearchViewState::Result>& results) {
        std::vector<std::string> out;
        for (const auto& result : results)
            out.push_back(result.id);
        return out;
    };
    // Case is ignored in ranking. W-12 is equal to the term, W-123 begins with it, XW-12 contains
    // it, and W-1 and W-9 follow in the server's order. A trailing space, as in the later search,
    // is enough to turn ranking off.
    std::vector<view::SearchViewState::Result> ranked =
        test::awaitTask(search->invoke("w-12", filters));
    EXPECT_EQ(ids(ranked),
              (std::vector<std::string>{"QX-WORK W-12", "QX-WORK W-123", "QX-WORK XW-12",
                                        "QX-WORK W-1", "QX-WORK W-9"}));
    // Indexes follow the ranked order, so 0 is W-12, 1 is W-123 and 3 is W-1.
    EXPECT_EQ(ranked[0].data.get("qxDue")->format, LabelFormat::Time);
    EXPECT_EQ(ranked[3].data.get("qxUpdated")->format, LabelFormat::Date);
    // An object has no text form here, so it becomes an empty plain label instead of failing the
    // row.
    EXPECT_EQ(ranked[1].data.get("qxNote")->value, "");
    EXPECT_EQ(ranked[1].data.get("qxNote")->format, LabelFormat::Plain);
    auto posts = sent("POST", "/data_views/D_qySearch");
    ASSERT_EQ(posts.size(), 1u);
    // The term goes out as typed, in lower case, and the two case types are joined into one string
    // with a comma.
    EXPECT_EQ(
        posts[0].body,
        R"({"dataViewParameters":[{"SearchString":"w-12","TypeOfWork":"All work",)"
        R"("UpdatedOn":"Anytime","CaseTypeList":"Qx-Work-Claim,Qx-Work-Order","qyMaxResults":"500"}]})");

    // Plain words keep the server's order; a status keeps those that begin with it.
    EXPECT_EQ(ids(test::awaitTask(search->invoke("w-12 ", filters))).front(), "QX-WORK W-1");
    // RESOLVED covers both Resolved-Completed and Resolved-Withdrawn. W-1 is Open and W-9 has no
    // status, so both drop out, leaving three of the five rows.
    filters.status = {view::SearchViewState::Filters::Status::RESOLVED,
                      view::SearchViewState::Filters::Status::PENDING};
    EXPECT_EQ(ids(test::awaitTask(search->invoke("open", filters))),
              (std::vector<std::string>{"QX-WORK W-12", "QX-WORK W-123", "QX-WORK XW-12"}));
    // The metadata is asked once.
    EXPECT_EQ(sent("GET", "/data_views/D_qySearch/metadata").size(), 1u);
    // A row without its instance key fails the search.
    caseApi->dataViews().setRows("D_qySearch",
                                 R"([{"qzInsKey": "QX-WORK W-1"}, {"qzWorkStatus": "Open"}])");
    // The first row is valid, yet the search fails as a whole and returns no partial list.
    EXPECT_THROW(test::awaitTask(search->invoke("w-1", filters)), NullValueException);
}

}  // namespace
}  // namespace orvane
