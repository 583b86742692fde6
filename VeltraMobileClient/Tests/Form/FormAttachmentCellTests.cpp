// The form's attachment row: the icon of each kind of file, the button that gives way to the file
// row, transfers with their ring, failures with their messages, the disabled overlay; and, with
// the real engine against the local case server, a picked file uploaded with progress, a download
// cancelled, a missing attachment, and the rows as drawn.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/TouchDriver.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAttachmentCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

using namespace form_test;
namespace view = orvane::view;
namespace fs = std::filesystem;

TEST(AttachmentFileTypeTest, ExtensionsMapToTheirKindsAndIcons) {
    const struct {
        const char* extension;
        AttachmentFileType type;
        const char* icon;
    } cases[] = {
        {"DOCX", AttachmentFileType::doc, "media_icon_doc"},
        {"txt", AttachmentFileType::doc, "media_icon_doc"},
        {"XLSX", AttachmentFileType::xml, "media_icon_xml"},
        {"pptx", AttachmentFileType::presentation, "media_icon_presentation"},
        {"mp4a", AttachmentFileType::audio, "media_icon_audio"},
        {"mp4", AttachmentFileType::attachment, "media_icon_attachment"},
        {"Pdf", AttachmentFileType::pdf, "media_icon_pdf"},
        {"jpeg", AttachmentFileType::image, "media_icon_attachment"},
        {"", AttachmentFileType::attachment, "media_icon_attachment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(attachmentFileType(c.extension), c.type);
        EXPECT_EQ(iconName(attachmentFileType(c.extension)), c.icon);
    }
}

TEST(FormAttachmentCellMessageTest, EachCommunicationFailureHasItsMessage) {
    using Communication = orvane::OrvaneException::Communication;
    const Communication::Network notFound(404, std::nullopt);
    const Communication::Network told(500, "Server is down");
    const Communication::Internal internal(std::nullopt, nullptr);
    const Communication::IncorrectResponse incorrect(nullptr);
    const Communication::Cancelled cancelled;
    const Communication::Connection connection(std::nullopt, nullptr);
    const struct {
        const Communication* error;
        const char* message;
    } cases[] = {
        {&notFound, "HTTP error: 404. Contact admin"},
        {&told, "Server is down"},
        {&internal, "Internal error. Contact admin"},
        {&incorrect, "Incorrect server response. Contact admin"},
        {&cancelled, "Operation cancelled"},
        {&connection, "Not yet implemented. Contact admin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormAttachmentCell::errorMessage(*c.error), c.message);
}

// Attachment rows made by the form screen's own factory, in a window; intents are spied.
class FormAttachmentCellTest : public VeltraTest {
  protected:
    FormAttachmentCellTest() {
        window->setRootViewController(form.screen);
        window->makeKeyAndVisible();
        form.screen->view()->setFrame(window->bounds());
    }

    std::shared_ptr<FormAttachmentCell> show(std::string value, bool disabled = false) {
        auto tree =
            engine.spiedField<view::AttachmentState>(1, value, [&](view::AttachmentState& state) {
                state.label = "Scan";
                state.disabled = disabled;
            });
        widget = engine.makeWidget<view::AttachmentWidget>(tree);
        auto cell = std::dynamic_pointer_cast<FormAttachmentCell>(
            form.screen->cellFactory()->createCell(widget));
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return nullptr;
        cell->setFrame(CGRect::make(0, 0, 390, 160));
        form.screen->view()->addSubview(cell);
        engine.drain();
        drainMainQueue();
        window->layoutIfNeeded();
        return cell;
    }
    void publish(const std::function<void(view::AttachmentState&)>& change) {
        auto state = std::make_shared<view::AttachmentState>(*widget->state());
        change(*state);
        engine.publish(widget, state);
        drainMainQueue();
        window->layoutIfNeeded();
    }
    std::size_t intentsNamed(const std::string& name) const {
        std::size_t count = 0;
        for (const auto& intent : *engine.intents)
            count += intent.rfind(name, 0) == 0;
        return count;
    }

    FormEngine engine;
    FormScreenInDrawer form;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<view::AttachmentWidget> widget;
};

TEST_F(FormAttachmentCellTest, TheButtonGivesWayToTheFileRowAndComesBack) {
    auto cell = show("");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->selectAttachment()->superview(), cell);
    EXPECT_EQ(cell->attachment()->superview(), nullptr);
    EXPECT_EQ(cell->selectAttachment()->title(), "Attach a file");
    EXPECT_EQ(cell->selectAttachment()->frame().size.height, FormAttachmentCell::contentHeight);

    publish([](view::AttachmentState& state) { state.value = "qx-scan.pdf"; });
    EXPECT_EQ(cell->selectAttachment()->superview(), nullptr);
    EXPECT_EQ(cell->attachment()->superview(), cell);
    EXPECT_EQ(cell->attachment()->nameLabel()->text(), "qx-scan.pdf");
    EXPECT_EQ(cell->attachment()->infoLabel()->text(), "PDF file");
    std::size_t rows = 0;
    for (const auto& view : cell->subviews())
        rows += std::dynamic_pointer_cast<FormAttachment>(view) != nullptr;
    EXPECT_EQ(rows, 1u);

    publish([](view::AttachmentState& state) { state.value = ""; });
    EXPECT_EQ(cell->selectAttachment()->superview(), cell);
    EXPECT_EQ(cell->attachment()->superview(), nullptr);
}

TEST_F(FormAttachmentCellTest, ADownloadShowsTheRingAndTheButtonCancelsInsteadOfDeleting) {
    auto cell = show("qx-photo.png");
    ASSERT_NE(cell, nullptr);
    const auto& icon = cell->attachment()->iconView();
    // The bare name is no readable file: the plain icon.
    ASSERT_NE(icon->miniature()->image(), nullptr);
    EXPECT_EQ(icon->miniature()->image()->name(), "media_icon_attachment");

    publish([](view::AttachmentState& state) {
        state.status = view::AttachmentState::Downloading{50};
    });
    ASSERT_NE(icon->progress(), nullptr);
    const auto ring = icon->progress();
    EXPECT_EQ(ring->value, 50);
    EXPECT_EQ(icon->miniature()->superview(), nullptr);
    publish([](view::AttachmentState& state) {
        state.status = view::AttachmentState::Downloading{62};
    });
    EXPECT_EQ(icon->progress(), ring) << "the same ring goes on";
    EXPECT_EQ(ring->value, 62);
    // An update ends with the delete icon; during a download it cancels.
    EXPECT_EQ(cell->attachment()->deleteButtonState(), FormAttachment::DeleteButtonState::delete_);
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_attachment_delete"));
    EXPECT_EQ(intentsNamed("Cancel"), 1u);
    EXPECT_EQ(intentsNamed("Delete"), 0u);

    // Downloaded: the picture itself.
    const auto file = home().root() / "qx-photo.png";
    fs::copy_file(TestPictures::sourceRoot() / "VeltraMobileClient/Resources/EmptyState@3x.png",
                  file);
    publish([&](view::AttachmentState& state) {
        state.filePath = file.string();
        state.status = view::AttachmentState::Ready{file.string()};
    });
    EXPECT_EQ(icon->progress(), nullptr);
    ASSERT_NE(icon->miniature()->image(), nullptr);
    EXPECT_FALSE(icon->miniature()->image()->name().has_value()) << "a miniature, not an icon";
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_attachment_delete"));
    EXPECT_EQ(intentsNamed("Delete"), 1u);
}

TEST_F(FormAttachmentCellTest, TransfersAndFailuresShowInTheInformationLine) {
    auto cell = show("qx-report.pdf");
    ASSERT_NE(cell, nullptr);
    publish(
        [](view::AttachmentState& state) { state.status = view::AttachmentState::Uploading{30}; });
    EXPECT_EQ(cell->attachment()->infoLabel()->text(), "Uploading...");
    ASSERT_NE(cell->attachment()->iconView()->progress(), nullptr);

    publish([](view::AttachmentState& state) {
        state.status = view::AttachmentState::Error{
            std::make_shared<orvane::OrvaneException::Communication::Network>(404, std::nullopt)};
    });
    const auto& row = cell->attachment();
    EXPECT_EQ(row->infoLabel()->text(), "HTTP error: 404. Contact admin");
    EXPECT_TRUE(row->isError());
    EXPECT_TRUE(std::holds_alternative<AttachmentIconView::Error>(row->iconView()->state()));
    EXPECT_EQ(row->nameLabel()->textColor(),
              MobileTheme::current()->form.borderErrorBackgroundColor);

    // A new transfer clears the failure and restores the file's kind.
    publish(
        [](view::AttachmentState& state) { state.status = view::AttachmentState::Uploading{5}; });
    EXPECT_FALSE(row->isError());
    publish([](view::AttachmentState& state) { state.status = view::AttachmentState::Ready{}; });
    EXPECT_EQ(row->infoLabel()->text(), "Uploading...") << "an empty ready status changes nothing";
}

TEST_F(FormAttachmentCellTest, WhileDisabledTheOverlayTakesTheTaps) {
    auto cell = show("", true);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->disabledView()->superview(), cell);
    EXPECT_EQ(cell->disabledView()->frame(), cell->selectAttachment()->frame());
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_attachment_disabled"));
    EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
    EXPECT_EQ(cell->selectAttachment()->backgroundColor(),
              MobileTheme::current()->attachment.buttonBackgroundColor.withAlphaComponent(
                  MobileTheme::current()->formField.disabledAlpha));

    publish([](view::AttachmentState& state) { state.disabled = false; });
    EXPECT_EQ(cell->disabledView()->superview(), nullptr);
}

TEST_F(FormAttachmentCellTest, OneTapOnTheFileRowSelectsOnceHoweverOftenItWasLaidOut) {
    auto cell = show("qx-report.pdf");
    ASSERT_NE(cell, nullptr);
    int selections = 0;
    for (int i = 0; i < 3; ++i) {
        cell->attachment()->setNeedsLayout();
        window->layoutIfNeeded();
    }
    // The row's own handler goes to the engine; count the taps instead.
    cell->attachment()->selectHandler = [&] { ++selections; };
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_attachment"));
    EXPECT_EQ(selections, 1);
}

TEST(AttachmentValueProgressTest, EachTransferStatusGivesItsProgress) {
    using Config = AttachmentValueViewConfig;
    using view::AttachmentState;
    EXPECT_EQ(std::get<Config::Downloading>(
                  AttachmentFieldValueBuilder::progress(AttachmentState::Downloading{40}))
                  .percent,
              40);
    EXPECT_TRUE(std::holds_alternative<Config::Initial>(
        AttachmentFieldValueBuilder::progress(AttachmentState::Ready{})));
    EXPECT_EQ(std::get<Config::Finished>(
                  AttachmentFieldValueBuilder::progress(AttachmentState::Ready{"/qx/a.pdf"}))
                  .path,
              "/qx/a.pdf");
    EXPECT_TRUE(std::holds_alternative<Config::Error>(
        AttachmentFieldValueBuilder::progress(AttachmentState::Uploading{3})));
    EXPECT_TRUE(std::holds_alternative<Config::Error>(
        AttachmentFieldValueBuilder::progress(AttachmentState::Error{})));
}

// The read-only value of an attachment, as the read-only lists build it.
TEST_F(FormAttachmentCellTest, TheReadOnlyValueFollowsItsDownloadAndCancelsIt) {
    auto tree = engine.spiedField<view::AttachmentState>(
        1, "qx-photo.png", [](view::AttachmentState& state) { state.label = "Scan"; });
    widget = engine.makeWidget<view::AttachmentWidget>(tree);
    const auto items = FieldValueListItemModel::fieldItems(widget, true, nullptr);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_NE(items[0].field(), nullptr);
    EXPECT_EQ(items[0].field()->name, "Scan");
    EXPECT_STREQ(valueKindName(items[0].field()->value), "attachment");
    auto value =
        AttachmentValueView::make(std::get<AttachmentValueViewConfig>(items[0].field()->value), {});
    value->setFrame(CGRect::make(0, 0, 300, 44));
    form.screen->view()->addSubview(value);
    engine.drain();
    drainMainQueue();
    EXPECT_EQ(value->iconView()->superview(), value);
    EXPECT_EQ(value->cancelButton()->superview(), nullptr);
    EXPECT_EQ(value->gestureRecognizers().size(), 1u);

    publish([](view::AttachmentState& state) {
        state.status = view::AttachmentState::Downloading{50};
    });
    EXPECT_EQ(value->cancelButton()->superview(), value);
    ASSERT_NE(value->iconView()->progress(), nullptr);
    EXPECT_EQ(value->iconView()->progress()->value, 50);
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_attachment_value_cancel"));
    EXPECT_EQ(intentsNamed("Cancel"), 1u);

    publish([](view::AttachmentState& state) {
        state.status = view::AttachmentState::Ready{"/qx/missing.png"};
    });
    EXPECT_EQ(value->cancelButton()->superview(), nullptr);
    EXPECT_TRUE(std::holds_alternative<AttachmentIconView::File>(value->iconView()->state()));
    publish(
        [](view::AttachmentState& state) { state.status = view::AttachmentState::Uploading{1}; });
    EXPECT_TRUE(std::holds_alternative<AttachmentIconView::Error>(value->iconView()->state()));
}

TEST_F(FormAttachmentCellTest, AnEmptyReadOnlyValueShowsThePlaceholderAndTakesNoTaps) {
    AttachmentValueViewConfig config;
    int selections = 0;
    config.selectAction = [&] { ++selections; };
    auto value = AttachmentValueView::make(config, {});
    EXPECT_EQ(value->iconView()->superview(), nullptr);
    EXPECT_EQ(value->nameView()->superview(), value);
    EXPECT_TRUE(value->gestureRecognizers().empty());
    EXPECT_TRUE(value->nameView()->gestureRecognizers().empty());
    value->configure("");
    EXPECT_EQ(selections, 0);
}

// The real engine's form of every kind: the "Scan" field holds nothing, "Report" an attachment on
// the server.
class FormAttachmentIntegrationTest : public FormScreenFixture {
  protected:
    FormAttachmentIntegrationTest() {
        for (const auto& entry : fs::directory_iterator(DocumentStore::attachmentsFolder()))
            if (entry.path().filename().string().find("qx-report") != std::string::npos)
                fs::remove(entry.path());
    }
    std::shared_ptr<FormAttachmentCell> openRow(const std::string& label) {
        form = openForm();
        if (!form)
            return nullptr;
        auto cell = cellLabelled<FormAttachmentCell>(form->rootCell(), label);
        EXPECT_NE(cell, nullptr) << label;
        window->layoutIfNeeded();
        // Scrolled to the top of the visible area, so that a finger reaches it.
        if (auto scroll = form->scrollView(); cell && scroll) {
            const auto origin = cell->convertPoint(CGPoint{0, 0}, scroll.get());
            scroll->setContentOffset(CGPoint{0, origin.y - 120});
            window->layoutIfNeeded();
        }
        return cell;
    }
    std::vector<fs::path> reportFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(DocumentStore::attachmentsFolder()))
            if (entry.path().filename().string().find("qx-report") != std::string::npos)
                found.push_back(entry.path());
        return found;
    }

    std::shared_ptr<FormViewController> form;
};

TEST_F(FormAttachmentIntegrationTest, APickedFileUploadsWithProgressAndTheRowShowsIt) {
    std::ofstream(UIDocumentPickerViewController::deviceFilesFolder() / "qx-form.pdf")
        << std::string(256 * 1024, 'q');
    // Held, so that the row's upload state lasts until the test has seen it.
    auto gate = caseApi->hold("POST", "/attachments/upload");
    auto cell = openRow("Scan");
    ASSERT_NE(cell, nullptr);
    cell->selectAction();
    // The document menu, presented from the form screen.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        auto shown = form->presentedViewController();
        return shown && !shown->isBeingPresented();
    }));
    ASSERT_TRUE(TouchDriver::tap(*window, "Browse"));
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return TouchDriver::findView(*window, "qx-form.pdf") != nullptr; }));
    ASSERT_TRUE(TouchDriver::tap(*window, "qx-form.pdf"));
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return cell->attachment()->iconView()->progress() != nullptr; }));
    EXPECT_EQ(cell->attachment()->infoLabel()->text(), "Uploading...");
    EXPECT_TRUE(caseApi->uploads().empty()) << "the upload is held";
    gate->open();
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return !caseApi->uploads().empty() && std::holds_alternative<AttachmentIconView::File>(
                                                  cell->attachment()->iconView()->state());
    }));
    EXPECT_EQ(caseApi->uploads()[0].fileName, "qx-form.pdf");
    EXPECT_EQ(caseApi->uploads()[0].content.size(), 256u * 1024);
    EXPECT_EQ(cell->attachment()->nameLabel()->text(), "qx-form.pdf");
    EXPECT_EQ(cell->attachment()->infoLabel()->text(), "PDF file");
}

TEST_F(FormAttachmentIntegrationTest, ADownloadShowsTheRingAndACancelLeavesNoFile) {
    caseApi->setAttachment(
        "ATT-REPORT",
        {std::string(512 * 1024, 'r'), {{"Content-Type", "application/pdf"}}, false, true});
    auto cell = openRow("Report");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->attachment()->nameLabel()->text(), "qx-report.pdf");
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_attachment"));
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return cell->attachment()->iconView()->progress() != nullptr; }));
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_attachment_delete"));
    // The server holds the answer until the cancel has ended the download: released earlier,
    // the whole file could arrive before the cancel does.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return !std::holds_alternative<view::AttachmentState::Downloading>(
            cell->attachmentState()->status);
    }));
    // The row says the download was cancelled, not that it failed.
    EXPECT_TRUE(cell->attachment()->isError());
    EXPECT_EQ(cell->attachment()->infoLabel()->text(), "Operation cancelled");
    caseApi->releaseAttachments();
    // What the cancelled transfer still delivers changes nothing.
    ASSERT_TRUE(fastForwardBy(std::chrono::seconds(1)));
    EXPECT_EQ(cell->attachment()->nameLabel()->text(), "qx-report.pdf") << "not deleted";
    EXPECT_EQ(cell->attachment()->infoLabel()->text(), "Operation cancelled");
    EXPECT_TRUE(reportFiles().empty());
}

TEST_F(FormAttachmentIntegrationTest, AMissingAttachmentShowsItsHTTPError) {
    auto cell = openRow("Report");
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_attachment"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return cell->attachment()->isError(); }));
    EXPECT_EQ(cell->attachment()->infoLabel()->text(), "HTTP error: 404. Contact admin");
    EXPECT_TRUE(reportFiles().empty());
}

TEST_F(FormAttachmentIntegrationTest, ACutDownloadShowsAFailureAndLeavesNoFile) {
    caseApi->setAttachment(
        "ATT-REPORT",
        {std::string(512 * 1024, 'r'), {{"Content-Type", "application/pdf"}}, false, false, true});
    auto cell = openRow("Report");
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_attachment"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return cell->attachment()->isError(); }));
    EXPECT_FALSE(cell->attachment()->infoLabel()->text().value_or("").empty());
    EXPECT_TRUE(reportFiles().empty());
}

TEST_F(FormAttachmentIntegrationTest, TheAttachmentRowsLookAsDrawn) {
    // The paper clip and the trash in the font the program's bundle maps them to.
    ProgramIcons icons;
    auto cell = openRow("Scan");
    ASSERT_NE(cell, nullptr);
    auto report = cellLabelled<FormAttachmentCell>(form->rootCell(), "Report");
    ASSERT_NE(report, nullptr);
    drainMainQueue();
    window->layoutIfNeeded();
    for (const auto& [row, name] :
         {std::pair(cell, "form-attachment-button"), std::pair(report, "form-attachment-file")}) {
        TestPictures::PictureOnFailure guard(*row, name);
        EXPECT_TRUE(TestPictures::matchesGolden(
            TestPictures::picture(*row),
            fs::path("VeltraMobileClient/Tests/Form/Pictures") / (std::string(name) + ".png"),
            {16, 0.003}));
    }
    // Each button shows its icon beside or instead of its title.
    const auto select = cell->selectAttachment();
    ASSERT_TRUE(select->currentImage() && select->currentImage()->bitmap());
    EXPECT_GT(select->titleLabel()->frame().origin.x,
              (select->bounds().size.width - select->titleLabel()->frame().size.width) / 2);
}

}  // namespace
