// Without a sink of its own, routing logs through the engine's logger.

#include <gtest/gtest.h>

#include "Orvane/Application/RoutingTable.h"
#include "Orvane/Tests/Host/HostDoubles.h"

namespace orvane {
namespace {

TEST(RoutingLogger, AMatchStoppedAtItsLimitIsReportedThroughTheEngineLogger) {
    testing::InstalledLogger logger;
    RoutingInfo info;
    RoutingInfo::Route route;
    route.routeKey = "loadView";
    info.routes.insertOrAssign("{a}{b}{c}{d}{e}{f}{g}{h}{i}{j}{k}{l}!", route);
    EXPECT_FALSE(task(info, *URL::make("https://srv.example/app"), std::string(60, 'a') + "!b"));
    const auto lines = logger->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("WARN RoutingTableExt: ")) << lines[0];
}

}  // namespace
}  // namespace orvane
