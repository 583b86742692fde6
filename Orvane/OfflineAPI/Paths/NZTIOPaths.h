#pragma once
// The offline roots of the case API tree below NZTIO, each made with the shared context alone.

#include <memory>

#include "Orvane/OfflineAPI/NZTIO.h"

namespace orvane {

std::shared_ptr<ZTAssignments> makeNZTIOAssignments(NZTIOContext io);
std::shared_ptr<ZTAttachments> makeNZTIOAttachments(NZTIOContext io);
std::shared_ptr<ZTCases> makeNZTIOCases(NZTIOContext io);
std::shared_ptr<ZTCaseTypes> makeNZTIOCaseTypes(NZTIOContext io);
std::shared_ptr<ZTChannels> makeNZTIOChannels(NZTIOContext io);
std::shared_ptr<ZTDataViews> makeNZTIODataViews(NZTIOContext io);
std::shared_ptr<ZTEnvironmentInfo> makeNZTIOEnvironmentInfo(NZTIOContext io);
std::shared_ptr<ZTObjects> makeNZTIOObjects(NZTIOContext io);
std::shared_ptr<ZTPages> makeNZTIOPages(NZTIOContext io);
std::shared_ptr<ZTPortals> makeNZTIOPortals(NZTIOContext io);
std::shared_ptr<ZTRecents> makeNZTIORecents(NZTIOContext io);

}  // namespace orvane
