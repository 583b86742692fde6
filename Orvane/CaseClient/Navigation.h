#pragma once
// The application shell's navigation from the case API: the channel's primary navigation
// (platform mode) and the portal page (cloud mode) become navigation items and the seeds of the
// screens they open; only the first seed of a channel is visible.

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Model/Response/ChannelResponse.h"

namespace orvane {

ApplicationShellConfiguration toNavigationOutcome(const ZTChannelResponse& channel,
                                                  const UrlResolver& urlResolver);
// IllegalStateException "Missing qyPortal page" when the data holds no portal page.
ApplicationShellConfiguration toNavigationOutcome(const ZTPortalResponse& portal,
                                                  const UrlResolver& urlResolver);

}  // namespace orvane
