/*
 * Runs path lookups and HTTP-style calls against a small tree held in memory, with no network
 * involved. Root leads to Items and Strict; below Items, "next" is a named child and other
 * segments become the id of an Item. A by-path call finds the leaf, checks that it supports the
 * method, builds its parameters from the query and then calls it. Leaves note their calls in one
 * shared Calls object, so a test can see what arrived or that nothing did. The closing tests look
 * at Response and its failures without the tree.
 */
#include <gtest/gtest.h>

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"

namespace orvane {
namespace {

using NoHeaders = HeadersContainer::Empty;
using NoParameters = URLParameters::Empty;

// What the leaves of the test tree were called with.
struct Calls {
    // The log gains one entry per call. The two pointers are overwritten only by leaves that store
    // them, so after other calls they still show an earlier one.
    std::vector<std::string> log;
    std::shared_ptr<const URLParameters> parameters;
    std::shared_ptr<const HeadersContainer> headers;
};

class NeedsId final : public URLParameters {
  public:
    using Factory = LoadingURLParametersFactory<NeedsId>;

  private:
    RequiredTypeRegister<std::string> id_ = required<std::string>("id");
};

// POST only.
class Next final : public PathElement,
                   public HttpPost<NoParameters, std::string, std::string, NoHeaders, NoHeaders> {
  public:
    using HttpPost::post;

    explicit Next(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    const PostSerialization& postSerialization() const override {
        // The description is returned by reference, so it has to outlive the call. As a
        // function-local static it is built on first use and then shared by the instances of this
        // class.
        static const PostSerialization s(NoParameters::factory(), Serializer<std::string>::of(),
                                         Serializer<std::string>::of(), NoHeaders::factory(),
                                         NoHeaders::factory());
        return s;
    }
    Task<Response<std::string, NoHeaders>> post(std::shared_ptr<const NoParameters> parameters,
                                                std::string body,
                                                std::shared_ptr<const NoHeaders>) const override {
        calls_->log.push_back("POST next " + body);
        calls_->parameters = std::move(parameters);
        // The task is already complete when it is returned, so awaiting it in a test needs no
        // other work to run.
        return readyTask(Response<std::string, NoHeaders>(Success(std::string("posted"))));
    }

  private:
    std::shared_ptr<Calls> calls_;
};

// One leaf that answers two methods, each with its own parameter and header types. GET returns the
// id as its value, which lets a test see which segment was matched.
class Item final
    : public PathElement,
      public HttpGet<ViewTypeParameter, std::string, NoHeaders, ETagContainer>,
      public HttpPatch<NoParameters, std::string, std::string, IfMatchContainer, NoHeaders> {
  public:
    Item(std::string id, std::shared_ptr<Calls> calls) : id_(std::move(id)), calls_(calls) {}

    const std::string& itemId() const { return id_; }

    const GetSerialization& getSerialization() const override {
        // GET sends no body, hence the empty serializer in the place where PATCH has one for
        // strings.
        static const GetSerialization s(ViewTypeParameter::Factory::shared(), kEmptySerializer,
                                        Serializer<std::string>::of(), NoHeaders::factory(),
                                        ETagContainer::Factory::shared());
        return s;
    }
    const PatchSerialization& patchSerialization() const override {
        static const PatchSerialization s(
            NoParameters::factory(), Serializer<std::string>::of(), Serializer<std::string>::of(),
            IfMatchContainer::Factory::shared(), NoHeaders::factory());
        return s;
    }
    Task<Response<std::string, ETagContainer>> get(
        std::shared_ptr<const ViewTypeParameter> parameters,
        std::shared_ptr<const NoHeaders>) const override {
        calls_->log.push_back("GET " + id_);
        calls_->parameters = std::move(parameters);
        return readyTask(Response<std::string, ETagContainer>(
            Success<std::string, ETagContainer>(id_, std::make_shared<ETagContainer>("e1"))));
    }
    Task<Response<std::string, NoHeaders>> patch(
        std::shared_ptr<const NoParameters> parameters, std::string body,
        std::shared_ptr<const IfMatchContainer> headers) const override {
        // The If-Match value has to be read here, before headers is moved into calls_ below;
        // afterwards the pointer would be null.
        calls_->log.push_back("PATCH " + id_ + " " + body + " if-match " + headers->IfMatch());
        calls_->parameters = std::move(parameters);
        calls_->headers = std::move(headers);
        // A fixed failure, so that a test can tell a leaf's own answer from the 404 and 405 given
        // when no leaf is called.
        return readyTask(Response<std::string, NoHeaders>(HttpFailure(409)));
    }

  private:
    std::string id_;
    std::shared_ptr<Calls> calls_;
};

// Answers GET with a required URL parameter.
class Strict final : public PathElement,
                     public HttpGet<NeedsId, std::string, NoHeaders, NoHeaders> {
  public:
    // Its required id makes it the leaf for checking what happens when parameters cannot be built.
    explicit Strict(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    const GetSerialization& getSerialization() const override {
        static const GetSerialization s(NeedsId::Factory::shared(), kEmptySerializer,
                                        Serializer<std::string>::of(), NoHeaders::factory(),
                                        NoHeaders::factory());
        return s;
    }
    Task<Response<std::string, NoHeaders>> get(std::shared_ptr<const NeedsId>,
                                               std::shared_ptr<const NoHeaders>) const override {
        // Only the log is written; the parameters are not kept, so calls->parameters is left as it
        // was.
        calls_->log.push_back("GET strict");
        return readyTask(Response<std::string, NoHeaders>(Success(std::string())));
    }

  private:
    std::shared_ptr<Calls> calls_;
};

// Has both named children and a parameter position, which makes it the place where the two can
// compete for a segment.
class Items final : public PathElement, public IDParametrized<Item> {
  public:
    explicit Items(std::shared_ptr<Calls> calls)
        : calls_(calls), next_(std::make_shared<Next>(calls)) {}
    const Children& children() const override {
        // The lambda builds the map on demand and hands out the next_ made in the constructor, so
        // lookups of "next" lead to one object.
        return children_.get([this] { return Children{{"next", next_}}; });
    }
    // Makes a new Item on each call, so two lookups of one path give different objects. Tests
    // therefore compare ids, not pointers.
    std::shared_ptr<Item> invoke(std::string id) const override {
        return std::make_shared<Item>(std::move(id), calls_);
    }

  private:
    std::shared_ptr<Calls> calls_;
    std::shared_ptr<Next> next_;
    LazyChildren children_;
};

class Root final : public PathElement {
  public:
    explicit Root(std::shared_ptr<Calls> calls)
        : items_(std::make_shared<Items>(calls)), strict_(std::make_shared<Strict>(calls)) {}
    const Children& children() const override {
        // The children are owned by the members and shared with this map, so building it late
        // creates no new elements.
        return children_.get([this] { return Children{{"items", items_}, {"strict", strict_}}; });
    }

  private:
    std::shared_ptr<Items> items_;
    std::shared_ptr<Strict> strict_;
    LazyChildren children_;
};

class PathTree : public ::testing::Test {
  protected:
    // Must stay declared before root, whose initialiser passes this pointer on to the leaves.
    // GoogleTest makes a new fixture for each test, so the log starts empty.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    std::shared_ptr<Root> root = std::make_shared<Root>(calls);

    std::string itemAt(std::string_view path) {
        auto item = std::dynamic_pointer_cast<Item>(root->findPathLeaf(path));
        return item ? item->itemId() : "<none>";
    }
    template <class R, class H>
    Response<R, H> await(Task<Response<R, H>> task) {
        return test::awaitTask(std::move(task));
    }
};

TEST_F(PathTree, EmptyPathsNameTheElementItself) {
    // None of these has a segment left once the query is cut off and blank segments are skipped; "
    // / " splits into two blank ones. The lookup then stays at its starting element.
    for (const char* path : {"", "/", "?viewType=form", " / "}) {
        EXPECT_EQ(root->findPathLeaf(path), root) << "'" << path << "'";
    }
}

TEST_F(PathTree, BlankSegmentsAndTheQueryAreIgnored) {
    EXPECT_EQ(itemAt("items/C-1"), "C-1");
    EXPECT_EQ(itemAt("//items///C-1/"), "C-1");
    EXPECT_EQ(itemAt("items/ \t/C-1"), "C-1");
    // The query is cut off before the path is split. Otherwise the slash in "a/b" would add a
    // segment below C-1.
    EXPECT_EQ(itemAt("items/C-1?x=a/b"), "C-1");
    EXPECT_EQ(itemAt("items/C%2F1"), "C%2F1") << "segments are not decoded";
    EXPECT_EQ(itemAt("Items/C-1"), "<none>") << "segments match exactly";
}

TEST_F(PathTree, NamedChildrenWinOverTheParameter) {
    // "next" would also do as an id, but the named child is tried first, so an item with that id
    // cannot be reached by path. Only the exact name counts: "nexts" is an id again.
    EXPECT_NE(std::dynamic_pointer_cast<Next>(root->findPathLeaf("items/next")), nullptr);
    EXPECT_EQ(itemAt("items/nexts"), "nexts");
    EXPECT_EQ(root->findPathLeaf("strict/x"), nullptr) << "no parameter position below strict";
    EXPECT_EQ(root->findPathLeaf("nothing"), nullptr);
}

TEST_F(PathTree, ChildrenAreBuiltOnce) {
    const auto& first = root->children();
    // Compares addresses: the second call must return the very same map, not an equal one.
    EXPECT_EQ(&first, &root->children());
    EXPECT_EQ(first.get("items")->get(), root->children().get("items")->get());
}

TEST_F(PathTree, PathsThatNameNothingGive404AndOtherMethods405) {
    // 404 means that no element has this path. 405 means that the element exists but does not
    // offer the method, as with GET on the root, on Items and on the POST-only Next.
    auto missing =
        await(root->getByPath<std::string, ETagContainer>("nothing/here", NoHeaders::shared()));
    ASSERT_NE(missing.httpFailure(), nullptr);
    EXPECT_EQ(missing.httpFailure()->code, 404);
    EXPECT_EQ(missing.httpFailure()->failureResponse, std::nullopt);

    for (const char* path : {"", "items", "items/next"}) {
        auto wrong = await(root->getByPath<std::string, ETagContainer>(path, NoHeaders::shared()));
        ASSERT_NE(wrong.httpFailure(), nullptr) << path;
        EXPECT_EQ(wrong.httpFailure()->code, 405) << path;
    }
    // Next does not take If-Match headers either, yet the answer is 405 and not a cast error: the
    // method is checked before the types.
    auto notPatchable = await(root->patchByPath<std::string, NoHeaders>(
        "items/next", std::string("{}"), std::make_shared<IfMatchContainer>("t")));
    EXPECT_EQ(notPatchable.httpFailure()->code, 405);
    EXPECT_TRUE(calls->log.empty());
}

TEST_F(PathTree, GetByPathBuildsTheLeafsParametersFromTheQuery) {
    auto response = await(root->getByPath<std::string, ETagContainer>("items/C-1?viewType=form",
                                                                      NoHeaders::shared()));
    ASSERT_TRUE(response.isSuccess());
    EXPECT_EQ(response.success()->value, "C-1");
    EXPECT_EQ(response.headers()->ETag(), "e1");
    // Calls holds the base type, so the cast also proves that the leaf's own factory built the
    // object.
    auto parameters = std::dynamic_pointer_cast<const ViewTypeParameter>(calls->parameters);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->viewType(), ZTViewType::FORM);

    // The query says form and the argument says PAGE. The leaf receives PAGE, since given
    // parameters are laid over those from the query.
    await(root->getByPath<std::string, ETagContainer>(
        "items/C-1?viewType=form", NoHeaders::shared(),
        std::make_shared<ViewTypeParameter>(ZTViewType::PAGE)));
    parameters = std::dynamic_pointer_cast<const ViewTypeParameter>(calls->parameters);
    EXPECT_EQ(parameters->viewType(), ZTViewType::PAGE) << "explicit parameters win";
    EXPECT_EQ(calls->log, (std::vector<std::string>{"GET C-1", "GET C-1"}));
}

TEST_F(PathTree, LeavesWithoutParametersDropQueryAndGivenParameters) {
    auto response = await(root->postByPath<std::string, NoHeaders>(
        "items/next?viewType=form", std::string("b"), NoHeaders::shared(),
        std::make_shared<ViewTypeParameter>(ZTViewType::PAGE)));
    EXPECT_EQ(response.success()->value, "posted");
    // Next declares empty parameters, and their factory hands back the one shared instance.
    // Neither the query nor the given PAGE reaches the leaf, and this is not an error.
    EXPECT_EQ(calls->parameters, NoParameters::shared());
    EXPECT_EQ(calls->log, std::vector<std::string>{"POST next b"});
}

TEST_F(PathTree, PatchByPathPassesBodyAndHeaders) {
    auto response = await(root->patchByPath<std::string, NoHeaders>(
        "/items/A-9", std::string("v"), std::make_shared<IfMatchContainer>("\"3\"")));
    // The 409 comes from the leaf itself and passes through unchanged. The log shows that the body
    // and the quoted tag arrived as given.
    EXPECT_EQ(response.httpFailure()->code, 409);
    EXPECT_EQ(calls->log, std::vector<std::string>{"PATCH A-9 v if-match \"3\""});
}

TEST_F(PathTree, AMissingRequiredParameterThrowsBeforeAnyCall) {
    // The returned task is dropped without being awaited, so the exception must come from the
    // getByPath call itself and not from the task.
    auto getStrict = [&] {
        (void)root->getByPath<std::string, NoHeaders>("strict", NoHeaders::shared());
    };
    EXPECT_THROW(getStrict(), MissingRequiredPropertyException);
    EXPECT_TRUE(calls->log.empty());
    // The same path with the id in its query gets through, so it was the missing parameter alone
    // that stopped the first call.
    await(root->getByPath<std::string, NoHeaders>("strict?id=7", NoHeaders::shared()));
    EXPECT_EQ(calls->log, std::vector<std::string>{"GET strict"});
}

TEST_F(PathTree, TypesOtherThanTheLeafsAreRefused) {
    // The method exists here, so the outcome is no 405. The caller asks for NoHeaders while Item's
    // GET answers with ETagContainer, and that mismatch throws before the leaf runs.
    auto otherHeaders = [&] {
        (void)root->getByPath<std::string, NoHeaders>("items/C-1", NoHeaders::shared());
    };
    EXPECT_THROW(otherHeaders(), TypeCastException) << "the leaf answers with ETagContainer";
    auto noIfMatch = [&] {
        (void)root->patchByPath<std::string, NoHeaders>("items/C-1", std::string("v"),
                                                        NoHeaders::shared());
    };
    EXPECT_THROW(noIfMatch(), TypeCastException) << "the leaf needs If-Match";
    EXPECT_TRUE(calls->log.empty());
}

TEST_F(PathTree, ConvenienceOperationsFillInEmptyArguments) {
    auto next = std::dynamic_pointer_cast<Next>(root->findPathLeaf("items/next"));
    // Next declares a post of its own, which would hide the shorter form inherited from HttpPost;
    // the using declaration in Next keeps it callable. The missing parameters and headers become
    // the shared empty instances.
    EXPECT_EQ(await(next->post(std::string("x"))).success()->value, "posted");
    EXPECT_EQ(calls->parameters, NoParameters::shared());
}

TEST(Response, FailuresHaveNoHeaders) {
    Response<int, NoHeaders> http = HttpFailure(500, parseJson(R"({"a":1})"));
    Response<int, NoHeaders> internal = InternalFailure("boom", nullptr);
    // Both kinds of failure must refuse with the same message, so callers have to check for
    // success before they read headers.
    for (const auto* response : {&http, &internal}) {
        try {
            (void)response->headers();
            FAIL();
        } catch (const IllegalStateException& e) {
            EXPECT_STREQ(e.what(), "Failures does not have headers");
        }
    }
    // The template arguments are deduced from the value: int for the body and empty headers by
    // default, with 200 as the code.
    Success success(7);
    EXPECT_EQ(success.headers, NoHeaders::shared());
    EXPECT_EQ(success.code, 200);
    // Checked when compiling: adding an equality operator to Success would break the build here.
    static_assert(!std::equality_comparable<Success<int, NoHeaders>>,
                  "results compare by identity only");
}

TEST(Response, EitherFailureSuitsAnyCall) {
    // Failure holds one of the two failure kinds and no body or header type, so it converts to a
    // Response of any call.
    const Failure failure = HttpFailure(404);
    Response<int, NoHeaders> response = failure;
    ASSERT_TRUE(response.failure());
    EXPECT_EQ(std::get<HttpFailure>(*response.failure()).code, 404);
    // Carries a failure from one call over to another with different types; the code 404 survives.
    Response<std::string, ETagContainer> other = *response.failure();
    EXPECT_EQ(other.httpFailure()->code, 404);
    const Response<int, NoHeaders> success = Success(1);
    EXPECT_FALSE(success.failure());
}

TEST(Response, ToFailureKeepsTheException) {
    // An exception built without text gives no message at all, not an empty one.
    auto failure = toFailure(std::make_exception_ptr(IllegalStateException()));
    EXPECT_EQ(failure.message, std::nullopt);
    // The cast works only if the original exception type was kept; a copy cut down to a base class
    // would give null.
    EXPECT_NE(dynamic_cast<const IllegalStateException*>(failure.exception.get()), nullptr);
    EXPECT_EQ(toFailure(std::make_exception_ptr(std::runtime_error("lost"))).message, "lost");
}

}  // namespace
}  // namespace orvane
