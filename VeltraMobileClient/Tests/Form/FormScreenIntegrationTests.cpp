#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"

namespace {

using namespace form_test;

const std::filesystem::path goldenFolder = "VeltraMobileClient/Tests/Form/Golden";

// Compares with the golden text; VELTRA_UPDATE_GOLDEN=1 rewrites it instead.
::testing::AssertionResult matchesGoldenText(const std::string& text, const std::string& name) {
    const auto path = TestPictures::sourceRoot() / goldenFolder / name;
    if (const char* update = std::getenv("VELTRA_UPDATE_GOLDEN"); update && *update) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from " << path << " (VELTRA_UPDATE_GOLDEN=1 "
                                         << "writes it):\n"
                                         << text;
}

class FormScreenIntegrationTest : public FormScreenFixture {};

TEST_F(FormScreenIntegrationTest, TheFixtureFormOpensInTheDrawerWithACellPerKind) {
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(DrawerViewController::shared()->header()->titleLabel()->text(),
              "New Order (O-1001) - Review");
    EXPECT_TRUE(matchesGoldenText(describeCells(form->rootCell()), "form_all_kinds.txt"));
}

}  // namespace
