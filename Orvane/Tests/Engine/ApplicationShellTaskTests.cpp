// The application shell's tasks: text forms, equality of value tasks, and identity of callbacks
// and error reports.

#include <gtest/gtest.h>

#include "Orvane/Engine/Handlers/ApplicationShellTask.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

// Shell tasks are checked for their text, their equality and the view they are addressed to. Tasks
// made of plain values compare by those values, and a copy equals its source. Tasks that hold a
// callback or an error report compare by identity, so the second test reuses one object where it
// expects equality and builds another where it does not.
TEST(ApplicationShellTaskTest, ValueTasksHaveTheirTextForms) {
    const std::vector<std::pair<ApplicationShellTask, std::string>> cases = {
        {ShellSelect{NavigationItemId{2}}, "Select(navigationId=NavigationItem.Id(id=2))"},
        {ShellCreateCase{"qx-Claim", "qyStart"},
         "CreateCase(className=qx-Claim, flowType=qyStart)"},
        {ShellOpenCase{"A-1", "OPEN CASE", std::nullopt},
         "OpenCase(insHandle=A-1, actionName=OPEN CASE, caseId=null)"},
        {ShellOpenCase{"A-1", "OPEN ASSIGNMENT", "C-1"},
         "OpenCase(insHandle=A-1, actionName=OPEN ASSIGNMENT, caseId=C-1)"},
        {ShellBack{true}, "Back(confirmed=true)"},
        {ShellCancelDownloadAttachment{"att-1"}, "CancelDownloadAttachment(attachmentId=att-1)"},
    };
    for (const auto& [task, text] : cases) {
        EXPECT_EQ(toString(task), text);
        EXPECT_EQ(task, ApplicationShellTask(task));
        // Whatever its kind, each task listed here is addressed to the shell's own view id.
        EXPECT_EQ(task.viewId(), APPLICATION_SHELL_VIEW_ID);
    }
    EXPECT_NE(ApplicationShellTask(ShellBack{true}), ApplicationShellTask(ShellBack{false}));
    EXPECT_EQ(ApplicationShellTask(ShellInitialize{}), ApplicationShellTask(ShellInitialize{}));
}

// Two download tasks are equal if they share the callback object: callback and other have the same
// empty body and still differ.
TEST(ApplicationShellTaskTest, CallbacksAndErrorReportsCompareByIdentity) {
    const IdentityCallback<AttachmentStatus> callback([](AttachmentStatus) {});
    const IdentityCallback<AttachmentStatus> other([](AttachmentStatus) {});
    EXPECT_EQ(ApplicationShellTask(ShellDownloadAttachment{"att-1", callback}),
              ApplicationShellTask(ShellDownloadAttachment{"att-1", callback}));
    EXPECT_NE(ApplicationShellTask(ShellDownloadAttachment{"att-1", callback}),
              ApplicationShellTask(ShellDownloadAttachment{"att-1", other}));
    // Only the start of the text is compared, since what follows the @ belongs to the one callback
    // object.
    EXPECT_TRUE(toString(ShellDownloadAttachment{"att-1", callback})
                    .starts_with("DownloadAttachment(attachmentId=att-1, callback=Function@"));

    const ErrorPtr error = capture(std::make_exception_ptr(IllegalStateException("boom")));
    const ShellReportError report(error, std::nullopt);
    EXPECT_EQ(ApplicationShellTask(report), ApplicationShellTask(report));
    // The second report is built from the same error and the same absent task, yet differs; a copy
    // of the first one is equal.
    EXPECT_NE(ApplicationShellTask(report),
              ApplicationShellTask(ShellReportError(error, std::nullopt)));
}

}  // namespace
}  // namespace orvane
