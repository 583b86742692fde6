// The value records of the screen contract: screen identity, tasks, seeds, effects, shell and
// bootstrap configuration, errors, form configurations and the server vocabularies.

#include <gtest/gtest.h>

#include "Orvane/Engine/Contract/Effects.h"
#include "Orvane/Engine/Contract/Export.h"
#include "Orvane/Engine/Contract/FormConfiguration.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Engine/Contract/ViewStateTypes.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Widgets/Tree/WidgetTree.h"

namespace orvane {
namespace {

// Shared by the tests below; its text form is "Id(id=2)" and its hash is 2.
const NavigationItemId kNav{2};
const ViewId kSimple = ViewId::simple(7, kNav);

// Builds a new task object on every call. Two results with the same id are therefore equal by
// content and not because they share a pointer, which the comparison test relies on. Without an id
// the task prints as "ReloadViewTask(viewId=null)".
ApplicationTaskRef reload(std::optional<ViewId> id) {
    return ApplicationTask{ReloadViewTask{std::move(id)}};
}

// The navigation id takes no part in equality: root 5 under item 1 equals root 5 under item 9,
// while root 5 and simple 5 differ by kind. Code that needs to know where a screen sits has to
// compare navigationId() itself.
TEST(ScreenIdentity, IdsCompareByKindAndNumberOnly) {
    EXPECT_EQ(ViewId::root(5, NavigationItemId{1}), ViewId::root(5, NavigationItemId{9}));
    EXPECT_NE(ViewId::root(5, kNav), ViewId::simple(5, kNav));
    EXPECT_EQ(kSimple.hashCode(), 7);
    // The form and the shell have reserved negative numbers, -2 and -1. A root id with such a
    // number equals the constant whatever navigation id it carries.
    EXPECT_EQ(ViewId::root(-2, NavigationItemId{4}), FORM_VIEW_ID);
    EXPECT_EQ(ViewId::root(-1, NavigationItemId{4}), APPLICATION_SHELL_VIEW_ID);
    EXPECT_EQ(NavigationItemId{2}, NavigationItemId{2});
    EXPECT_EQ(NavigationItemId{2}.hashCode(), 2);
    EXPECT_EQ(STACKLESS_NAV_ID.toString(), "Id(id=-1)");
    EXPECT_EQ(kSimple.toString(), "Simple(id=7, navigationId=Id(id=2))");

    // An absent first argument keeps the number, so this copy is still simple 7 and equals the
    // source although it moved to item 3. The navigation id needs its own check below because ==
    // cannot see the move.
    const ViewId moved = kSimple.copy(std::nullopt, NavigationItemId{3});
    EXPECT_EQ(moved, kSimple);
    EXPECT_FALSE(moved.isRoot());
    EXPECT_EQ(moved.navigationId(), NavigationItemId{3});
    EXPECT_EQ(kSimple.copy(8), ViewId::simple(8, kNav));
}

// Each row: a value's text form, and the text it must have.
struct TextRow {
    std::string actual;
    std::string expected;
};

// Each record is mostly wrapped in its family type before it is printed, and the text still starts
// with the member's short name: ComposedTaskReload gives "Reload". Absent optionals and null
// references print as "null", whereas an empty string leaves nothing after the equals sign, as in
// "url=,". A close task prints its confirmed flag alone, even when it carries a follow-up.
TEST(ScreenContractRecords, PrintTheirNameAndFieldsInOrder) {
    const ViewId root = ViewId::root(3, NavigationItemId{1});
    const std::vector<TextRow> rows = {
        {textOf(ComposedTask(ComposedTaskReload{root})),
         "Reload(viewId=Root(id=3, navigationId=Id(id=1)))"},
        {textOf(ComposedTask(ComposedTaskInitialize{root, "Case", std::nullopt,
                                                    SeedRequestParams(SeedRequestCase{"C-1"}),
                                                    CaseAction(CaseActionNamed{"C-1", "qxEdit"})})),
         "Initialize(viewId=Root(id=3, navigationId=Id(id=1)), title=Case, url=null, "
         "requestParams=Case(caseId=C-1), postInitAction=Named(caseId=C-1, actionId=qxEdit))"},
        {toString(FormTask(FormTaskInitialize{})), "Initialize"},
        {toString(FormTask(FormTaskRefresh{})), "Refresh"},
        {toString(FormTask(FormTaskRefreshFinished{})), "RefreshFinished"},
        {toString(FormTask(FormTaskClose{true, reload(root)})), "Close(confirmed=true)"},
        {toString(
             FormTask(FormTaskAdvance{FormTaskAdvance::Case{"\"7\"", "/actions/qxAct", {}}, true})),
         "Advance(params=Case(eTag=\"7\", actionHref=/actions/qxAct, bodyParams={}), "
         "shouldValidate=true)"},
        {textOf(FormTaskAdvance::Params(FormTaskAdvance::Assignment{
             "e", "A-1", "qxApprove", std::nullopt, {{"qyApprovalResult", "Approved"}}})),
         "Assignment(eTag=e, assignmentId=A-1, actionId=qxApprove, outcomeId=null, "
         "bodyParams={qyApprovalResult=Approved})"},
        {textOf(
             FormTaskAdvance::Params(FormTaskAdvance::NavigateToStep{"e", "A-1", "previous", {}})),
         "NavigateToStep(eTag=e, assignmentId=A-1, stepId=previous, bodyParams={})"},
        {toString(FormTask(FormTaskOpen(FormOpenCreateCase{"Q-Work", "qyStartCase", nullptr}))),
         "CreateCase(className=Q-Work, flowType=qyStartCase, postAdvanceTask=null)"},
        {toString(
             FormTask(FormTaskOpen(FormOpenAssignment{"/assignments/A-1", reload(std::nullopt)}))),
         "Assignment(href=/assignments/A-1, postAdvanceTask=ReloadViewTask(viewId=null))"},
        {toString(FormTask(FormTaskOpen(
             FormOpenCase{FormActionCaseWide{"Edit", "C-1", "qxEdit"}, reload(std::nullopt)}))),
         "Case(action=CaseWide(name=Edit, caseId=C-1, id=qxEdit), "
         "postAdvanceTask=ReloadViewTask(viewId=null))"},
        {toString(CommonTask(CommonTaskOpenCase{"C-1"})),
         "OpenCase(caseId=C-1, postOpenAction=null, ensureFormIsClosed=true)"},
        {toString(CommonTask(CommonTaskBack{root})),
         "Back(viewId=Root(id=3, navigationId=Id(id=1)))"},
        {toString(ApplicationShellTask(ApplicationShellTaskSelect{kNav})),
         "Select(navigationId=Id(id=2))"},
        {toString(ApplicationShellTask(
             ApplicationShellTaskOpenCase{"Q-W C-1", "OPEN CASE", std::nullopt})),
         "OpenCase(insHandle=Q-W C-1, actionName=OPEN CASE, caseId=null)"},
        {toString(ApplicationTask{StackVisibilityChangeTask{NavigationItemId{0}, kNav}}),
         "StackVisibilityChangeTask(from=Id(id=0), to=Id(id=2))"},
        {toString(ApplicationTask{ApplicationBackTask{}}), "ApplicationBackTask"},
        {toString(ApplicationTask{OpenFormTask{FormOpenAssignment{"/a", nullptr}, false}}),
         "OpenFormTask(formOpenTask=Assignment(href=/a, postAdvanceTask=null), "
         "ensureFormIsClosed=false)"},
        {toString(ApplicationTask{
             SowTask{{SeedTaskComposed{root, "Home", true, std::string(),
                                       SeedRequestParams(SeedRequestSearch{}), std::nullopt, true}},
                     nullptr}}),
         "SowTask(seeds=[Composed(viewId=Root(id=3, navigationId=Id(id=1)), title=Home, "
         "visible=true, url=, requestParams=Search, postInitAction=null, "
         "ensureFormIsClosed=true)], postSowTask=null)"},
        {SeedTaskComposed::Mode::Simple(kNav).toString(), "Simple(navigationId=Id(id=2))"},
        {textOf(FormEffect(FormEffectSuccess{})), "Success(message=null)"},
        {textOf(FormEffect(FormEffectConfirmClose{FormTaskClose{true, nullptr}})),
         "ConfirmClose(confirmTask=Close(confirmed=true))"},
        {textOf(FormEffect(FormEffectSubmitFailedUploadingInProgress{})), "UploadingInProgress"},
        {textOf(ApplicationShellEffect(
             ApplicationShellEffectConfirmBack{ApplicationShellTaskBack{true}})),
         "ConfirmBack(confirmTask=Back(confirmed=true))"},
        {textOf(ApplicationShellEffect(
             ApplicationShellEffectCreateCaseActionSheet{{{"Claim", "Q-Claim", ""}}})),
         "CreateCaseActionSheet(items=[Item(label=Claim, className=Q-Claim, flowType=)])"},
        {textOf(NavigationItem(NavigationLogOff{NavigationItemId{3}})),
         "LogOff(id=Id(id=3), label=, icon=pi pi-power)"},
        {textOf(NavigationItem(NavigationCreateCase{NavigationItemId{1}, "", "pi pi-plus", {}})),
         "CreateCase(id=Id(id=1), label=, icon=pi pi-plus, items=[])"},
        {textOf(BootstrapConfiguration::CaseType{true, "Q-Claim", "Claim"}),
         "CaseType(isSearchActive=true, workTypeImplementationClassName=Q-Claim, "
         "workTypeName=Claim)"},
        {textOf(FormConfiguration(FormConfigurationFinished{"C-1", true})),
         "Finished(caseId=C-1, caseInCreateStage=true, message=null, nextAssignment=null)"},
        {textOf(OrvaneError{OrvaneError::Validation{{{"Name", FieldStateError::required()}}}}),
         "Validation(results=[FieldValidationResult(label=Name, error=Required)])"},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every row that differs.
    for (const auto& row : rows)
        EXPECT_EQ(row.actual, row.expected);

    // Checks the tail alone, which shows that the last field is the theme and that it is absent by
    // default. "themeDefinition=null)" has 21 characters, hence the offset; a change to the
    // expected text needs a matching change to that number.
    const std::string application = textOf(BootstrapConfiguration::Application{});
    EXPECT_EQ(application.substr(application.size() - 21), "themeDefinition=null)");
}

// The hash starts with the first field's hash, then multiplies by 31 and adds the next one, so
// field order matters. For "a", "b", "c" this is 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354.
// Adding or reordering a field changes the expected numbers.
TEST(ScreenContractRecords, HashFieldByFieldWithTheMultiplier31) {
    // "a" = 97, "b" = 98, "c" = 99; true = 1231, false = 1237, null = 0.
    EXPECT_EQ(hashOf(CreateCaseItem{"a", "b", "c"}), (97 * 31 + 98) * 31 + 99);
    // With one field there is nothing to multiply, so the record's hash is the field's own: 1231
    // for true here, and 0 for the absent message below. The family wrapper adds nothing to it.
    EXPECT_EQ(hashOf(ApplicationShellTask(ApplicationShellTaskBack{true})), 1231);
    EXPECT_EQ(hashOf(FormEffect(FormEffectSuccess{})), 0);
    // The navigation id contributes its number, 2: (2 * 31 + 97) * 31 + 98 = 5027.
    EXPECT_EQ(hashOf(NavigationItem(NavigationView{NavigationItemId{2}, "a", "b"})),
              (2 * 31 + 97) * 31 + 98);
    // An absent optional in the middle still takes its turn: it adds 0, but the multiplication by
    // 31 happens. That gives 3007 * 31 + 1237 = 94454.
    EXPECT_EQ(hashOf(CommonTask(CommonTaskOpenCase{"a", std::nullopt, false})),
              (97 * 31 + 0) * 31 + 1237);
    // The follow-up of a close is left out of its text, not out of its hash.
    EXPECT_NE(hashOf(FormTask(FormTaskClose{true, reload(kSimple)})),
              hashOf(FormTask(FormTaskClose{true, nullptr})));
}

// The two closes differ in their follow-up alone, so they print the same text and are still
// unequal. Equal text is therefore no proof of equal tasks. The third comparison builds its
// follow-up separately and is equal, so the reference is compared by what it points to.
TEST(ScreenContractRecords, CompareByEveryFieldAndByFamilyMember) {
    const FormTask closeA = FormTaskClose{true, reload(std::nullopt)};
    const FormTask closeB = FormTaskClose{true, reload(kSimple)};
    EXPECT_EQ(toString(closeA), toString(closeB));
    EXPECT_NE(closeA, closeB);
    EXPECT_EQ(closeA, FormTask(FormTaskClose{true, reload(std::nullopt)}));

    const NavigationItemId id{1};
    // Id, label and icon are the same on both sides here and in the next check, so the kind of
    // item is all that can make them differ.
    EXPECT_NE(NavigationItem(NavigationView{id, "", "pi pi-plus"}),
              NavigationItem(NavigationCreateCase{id, "", "pi pi-plus", {}}));
    EXPECT_NE(NavigationItem(NavigationView{id, "", "pi pi-power"}),
              NavigationItem(NavigationLogOff{id, "", "pi pi-power"}));

    EXPECT_EQ(FormEffect(FormEffectSuccess{"Done"}), FormEffect(FormEffectSuccess{"Done"}));
    // A form task carries no view id and maps to the fixed form id, while a composed task returns
    // the id stored in it.
    EXPECT_EQ(viewId(FormTask(FormTaskRefresh{})), FORM_VIEW_ID);
    EXPECT_EQ(viewId(ComposedTask(ComposedTaskReload{kSimple})), kSimple);

    // Leaving out the trailing fields gives an absent outcome and empty body parameters, so short
    // initialisers like this one are complete tasks.
    const auto assignment = FormTaskAdvance::Assignment{"e", "A-1", "qxSubmit"};
    EXPECT_FALSE(assignment.outcomeId);
    EXPECT_TRUE(assignment.bodyParams.empty());
    EXPECT_TRUE(FormTaskAdvance::Case({"e", "/a"}).bodyParams.empty());
    // Body parameters compare as maps, whatever their order.
    EXPECT_EQ((FormTaskAdvance::Case{"e", "/a", {{"x", "1"}, {"y", "2"}}}),
              (FormTaskAdvance::Case{"e", "/a", {{"y", "2"}, {"x", "1"}}}));

    // Callbacks and reported errors compare by identity.
    const auto callback =
        std::make_shared<const std::function<void(const view::AttachmentState::Status&)>>();
    // std::function has no comparison between two functions, so the shared pointer stands for the
    // callback. The same pointer is equal to itself; a second pointer to an equally empty function
    // below is not equal to the first.
    EXPECT_EQ(ApplicationShellTask(ApplicationShellTaskDownloadAttachment{"D-1", callback}),
              ApplicationShellTask(ApplicationShellTaskDownloadAttachment{"D-1", callback}));
    EXPECT_NE(
        ApplicationShellTask(ApplicationShellTaskDownloadAttachment{"D-1", callback}),
        ApplicationShellTask(ApplicationShellTaskDownloadAttachment{
            "D-1",
            std::make_shared<const std::function<void(const view::AttachmentState::Status&)>>()}));

    // Two validation errors built separately from the same results are equal. Such an error offers
    // no retry, and its cause is the one shared exception, so the cause says nothing about which
    // fields failed.
    const OrvaneError validation{OrvaneError::Validation{{{"Name", FieldStateError::none()}}}};
    EXPECT_EQ(validation,
              (OrvaneError{OrvaneError::Validation{{{"Name", FieldStateError::none()}}}}));
    EXPECT_FALSE(validation.retry());
    EXPECT_EQ(validation.cause(), OrvaneException::Validation::shared());
}

// Two seeds with the same mode and title are unequal because each takes its own view number. The
// second number is exactly one higher, which holds as long as nothing else takes a number between
// the two calls.
TEST(ScreenSeeds, TakeNewNumbersAndTheirRequestParameters) {
    const auto mode = SeedTaskComposed::Mode::Root(kNav);
    const auto a = SeedTaskComposed::buildSearch(mode, "Search");
    const auto b = SeedTaskComposed::buildSearch(mode, "Search");
    // New numbers are positive, so they cannot collide with the reserved -1 and -2 of the shell
    // and the form.
    EXPECT_GT(a.viewId.id(), 0);
    EXPECT_EQ(b.viewId.id(), a.viewId.id() + 1);
    EXPECT_NE(a, b);
    // A search seed has a URL that is present but empty, which is different from an absent one;
    // its request is carried by the parameters.
    EXPECT_EQ(a.url, std::optional<std::string>(""));
    EXPECT_EQ(a.requestParams, std::optional<SeedRequestParams>(SeedRequestSearch{}));

    // A landing page gets request parameters when both the page id and the class name are given.
    // "qxHome" alone gives none, "Q-Portal" alone gives none, and the two together give a page
    // request.
    EXPECT_FALSE(
        SeedTaskComposed::buildLandingPage(mode, std::nullopt, "P", "qxHome").requestParams);
    EXPECT_FALSE(
        SeedTaskComposed::buildLandingPage(mode, std::nullopt, "P", std::nullopt, "Q-Portal")
            .requestParams);
    EXPECT_EQ(SeedTaskComposed::buildLandingPage(mode, std::nullopt, "P", "qxHome", "Q-Portal")
                  .requestParams,
              std::optional<SeedRequestParams>(SeedRequestPage{"qxHome", "Q-Portal"}));

    // Empty strings produce neither request parameters nor a follow-up action, rather than a
    // request with blank values. The seed is visible and asks for the form to be closed unless
    // told otherwise.
    const auto seed = SeedTaskComposed::buildCase(SeedTaskComposed::Mode::Simple(STACKLESS_NAV_ID),
                                                  "", "", std::nullopt);
    EXPECT_FALSE(seed.requestParams);
    EXPECT_FALSE(seed.postInitAction);
    EXPECT_TRUE(seed.visible);
    EXPECT_TRUE(seed.ensureFormIsClosed);

    // The task takes its id from the argument and not from the seed, which was built under
    // STACKLESS_NAV_ID. Number and navigation id are checked one by one because view id equality
    // ignores the latter.
    const ViewId placed = ViewId::simple(99, kNav);
    const ComposedTaskInitialize init = seed.buildInitTask(placed);
    EXPECT_EQ(init.viewId.id(), 99);
    EXPECT_EQ(init.viewId.navigationId(), kNav);

    // The answer has three states: true, false, or empty when the question does not apply. An
    // open-case task gives the empty answer even though the CommonTaskOpenCase inside it has an
    // ensureFormIsClosed field of its own, true by default.
    EXPECT_EQ(ensureFormIsClosed(ApplicationTask{seed}), std::optional<bool>(true));
    EXPECT_EQ(ensureFormIsClosed(ApplicationTask{OpenFormTask{FormOpenAssignment{"/a"}, false}}),
              std::optional<bool>(false));
    EXPECT_FALSE(ensureFormIsClosed(ApplicationTask{OpenCaseTask{CommonTaskOpenCase{"C-1"}}}));
}

// The logger has to be in place before the lookups, since the warnings are counted from what it
// captured.
TEST(ServerVocabularies, MatchExactlyAndFallBackToTextWithAWarning) {
    testing::InstalledLogger logger;
    EXPECT_EQ(view::dataTypeFromRaw("TimeOfDay"), view::DataType::TIME_OF_DAY);
    // Matching is case-sensitive, so "text" is unknown and falls back to the text type. The result
    // is the same as for a true match; the warning is what shows that the fallback was taken.
    EXPECT_EQ(view::dataTypeFromRaw("text"), view::DataType::TEXT);
    EXPECT_EQ(logger->count("WARN Model: Unknown `dataType` value <text>, falling back to <Text>."),
              1u);
    // This variant returns an empty value instead of falling back, so the caller can tell an
    // unknown name from a text field. The field vocabulary says "Text (single line)", and the bare
    // "Text" is not part of it.
    EXPECT_FALSE(view::fieldTypeFromRawOrNull("Text"));
    EXPECT_EQ(view::fieldTypeFromRawOrNull("Text (single line)"), view::FieldType::TEXT);
    EXPECT_EQ(view::fieldTypeFromRaw("Slider"), view::FieldType::TEXT);
    EXPECT_EQ(
        logger->count("WARN Model: Unknown `fieldType` value <Slider>, falling back to <Text>."),
        1u);

    // Two vocabularies lead to the same formats: toLabelFormat reads wordings such as "Date &
    // time", while toDataLabelFormat reads data type names such as "DateTime". Names without a
    // special format, such as "Picklist" or "Integer", become Plain.
    const std::vector<std::pair<LabelFormat, LabelFormat>> formats = {
        {toLabelFormat("Date & time"), LabelFormat::DateTime},
        {toLabelFormat("Currency"), LabelFormat::Currency},
        {toLabelFormat("Date only"), LabelFormat::Date},
        {toLabelFormat("Time only"), LabelFormat::Time},
        {toLabelFormat("Percentage"), LabelFormat::Percentage},
        {toLabelFormat("Picklist"), LabelFormat::Plain},
        {toDataLabelFormat("Decimal"), LabelFormat::Plain},
        {toDataLabelFormat("Integer"), LabelFormat::Plain},
        {toDataLabelFormat("DateTime"), LabelFormat::DateTime},
        {toDataLabelFormat("Date"), LabelFormat::Date},
        {toDataLabelFormat("TimeOfDay"), LabelFormat::Time},
    };
    // The pairs do not keep the source text, so a failure names the expected format to help find
    // the row.
    for (const auto& [actual, expected] : formats)
        EXPECT_EQ(actual, expected) << toString(expected);
}

// A finished configuration stores the case id and create stage itself, while a loaded one reads
// both from its form model. The free functions hide that difference from the caller.
TEST(FormConfigurations, ReadTheirModelOrTheirOwnFields) {
    const FormConfiguration finished = FormConfigurationFinished{"C-1", true};
    EXPECT_EQ(caseId(finished), "C-1");
    EXPECT_TRUE(isInCreateStage(finished));
    EXPECT_FALSE(std::get<FormConfigurationFinished>(finished).message);
    EXPECT_FALSE(std::get<FormConfigurationFinished>(finished).nextAssignment);

    FormModelReady::Content content;
    content.caseId = "Q-W C-2";
    content.caseInCreateStage = false;
    // Both models come from the same content, so the unequal result below shows that loaded
    // configurations compare by model object and not by what the model holds.
    auto first = makeFormModel(content, nullptr, nullptr);
    auto second = makeFormModel(content, nullptr, nullptr);
    const FormConfiguration loaded = FormConfigurationLoaded{first};
    EXPECT_EQ(caseId(loaded), "Q-W C-2");
    EXPECT_FALSE(isInCreateStage(loaded));
    EXPECT_EQ(loaded, FormConfiguration(FormConfigurationLoaded{first}));
    EXPECT_NE(loaded, FormConfiguration(FormConfigurationLoaded{second}));
}

// The static assertions run at compile time: an exported name that stops matching its engine type
// breaks the build of this file instead of failing a test.
TEST(ExportedNames, AreTheEngineTypesAndHashWithoutSignExtension) {
    static_assert(std::is_same_v<OrvaneFormEffectSuccess, FormEffectSuccess>);
    static_assert(std::is_base_of_v<OrvaneWidgetHostState, OrvaneWidgetHostStateOpened>);
    static_assert(std::is_base_of_v<OrvaneViewState, OrvaneApplicationState>);
    static_assert(std::is_same_v<OrvaneNavigationItemCreateCase, NavigationCreateCase>);
    static_assert(std::is_same_v<OrvaneOrvaneErrorProcessing, OrvaneError::Processing>);
    static_assert(std::is_base_of_v<OrvaneViewModel, OrvaneComposedModelReady>);
    static_assert(std::is_base_of_v<OrvaneView<ComposedState, ComposedEffect, ComposedTask>,
                                    OrvaneComposedView>);
    // The id number is -1. Converted straight to a 64-bit size it would fill all 64 bits; going
    // through 32 unsigned bits first gives 0xFFFFFFFF, the value expected for both kinds of id.
    EXPECT_EQ(std::hash<ViewId>{}(APPLICATION_SHELL_VIEW_ID), std::size_t{0xFFFFFFFFu});
    EXPECT_EQ(Hasher{}(STACKLESS_NAV_ID), std::size_t{0xFFFFFFFFu});

    FormModelReady::Content content;
    content.caseId = "Q-W C-3";
    // With no business id set, the part of the case id after the space is used: "Q-W C-3" gives
    // "C-3".
    EXPECT_EQ(OrvaneViewModelKt::humanFacingId(*makeFormModel(content, nullptr, nullptr)),
              std::optional<std::string>("C-3"));
}

}  // namespace
}  // namespace orvane
