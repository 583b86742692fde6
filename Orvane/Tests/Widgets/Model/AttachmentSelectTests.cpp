// What a tap on an attachment field does, by its status, value, local file and attachment:
// nothing during a transfer, a picked file uploaded when it holds none, the file downloaded when
// only the server has it, the local file opened when ready.

#include <gtest/gtest.h>

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"

namespace orvane::view {
namespace {

using Status = AttachmentState::Status;

// Each row of the table gets its own harness, so no state carries over from one tap to the next.
// The spy, the picker and the opener write to one shared list, which lets a single comparison
// check what happened, in which order, and that nothing else did.
TEST(AttachmentSelect, ATapActsByStatusValueFileAndAttachment) {
    const Status failed =
        AttachmentState::Error{std::make_shared<const OrvaneException::Communication::Cancelled>()};
    struct Case {
        const char* name;
        Status status;
        const char* value;
        const char* filePath;
        const char* attachmentId;
        // The expected log of the tap in order, mixing intents in their text form with the
        // "picked" and "opened" marks; an empty list means that the tap does nothing.
        std::vector<std::string> done;
    };
    const Case cases[] = {
        {"uploading", AttachmentState::Uploading{40}, "", "", "", {}},
        {"downloading", AttachmentState::Downloading{40}, "qx.pdf", "", "A-1", {}},
        {"no file yet",
         AttachmentState::Ready{},
         "",
         "",
         "",
         {"picked", "Upload(filePath=/qx/picked.png)"}},
        {"no file after a failure",
         failed,
         "",
         "",
         "",
         {"picked", "Upload(filePath=/qx/picked.png)"}},
        {"only on the server", AttachmentState::Ready{}, "qx.pdf", "", "A-1", {"Download"}},
        {"only on the server after a failure", failed, "qx.pdf", "", "A-1", {"Download"}},
        {"a value of no attachment", AttachmentState::Ready{}, "qx.pdf", "", "", {}},
        {"ready here",
         AttachmentState::Ready{"/qx/qx.pdf"},
         "qx.pdf",
         "/qx/qx.pdf",
         "A-1",
         {"opened /qx/qx.pdf"}},
        {"here after a failure", failed, "qx.pdf", "/qx/qx.pdf", "A-1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WidgetHarness harness;
        auto seen = std::make_shared<std::vector<std::string>>();
        auto tree = harness.field<AttachmentState>("qxScan", c.value);
        // The harness fills in only the name, label and value. The status and path go into a copy
        // of that state, which has to replace the tree's state before the widget is built from it.
        auto state =
            std::make_shared<AttachmentState>(static_cast<const AttachmentState&>(*tree->state));
        state->status = c.status;
        state->filePath = c.filePath;
        tree->state = state;
        tree->internalState.attachment = AttachmentSubState{.attachmentId = c.attachmentId};
        // This replaces the field delegates set by the harness. The spy records an intent and
        // declines it, so Upload and Download are logged without a transfer being started by those
        // delegates.
        tree->delegates = {
            {"IntentSpy", [seen] { return std::make_shared<testing::IntentSpy>(seen); }}};
        auto scan = std::dynamic_pointer_cast<AttachmentWidget>(harness.open(tree));
        ASSERT_TRUE(scan);
        harness.dispatchers->drain();
        // Drops what opening the widget may have logged, so that the list holds the tap alone.
        seen->clear();

        // On the main thread, as the native view taps it.
        harness.dispatchers->onMain([&] {
            // The path returned by the picker travels on in the intent: "/qx/picked.png" is logged
            // as "picked" and then as "Upload(filePath=/qx/picked.png)".
            scan->select(
                [&] {
                    seen->push_back("picked");
                    return std::string("/qx/picked.png");
                },
                [&](const std::string& path) { seen->push_back("opened " + path); });
        });
        harness.dispatchers->drain();
        EXPECT_EQ(*seen, c.done);
    }
}

}  // namespace
}  // namespace orvane::view
