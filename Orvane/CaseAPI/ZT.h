#pragma once
// The root of the case API tree, below "/api/application/v2". Every node class of the tree is
// abstract: an implementation (TransportZT.h, TODOZT.h, the offline API) provides the child
// accessors, the id lookup and the operations; the children maps and descriptors are fixed here.

#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/CaseAPI/ZTAssignments.h"
#include "Orvane/CaseAPI/ZTAttachments.h"
#include "Orvane/CaseAPI/ZTCaseTypes.h"
#include "Orvane/CaseAPI/ZTCases.h"
#include "Orvane/CaseAPI/ZTChannels.h"
#include "Orvane/CaseAPI/ZTDataViews.h"
#include "Orvane/CaseAPI/ZTEnvironmentInfo.h"
#include "Orvane/CaseAPI/ZTObjects.h"
#include "Orvane/CaseAPI/ZTPages.h"
#include "Orvane/CaseAPI/ZTRecents.h"

namespace orvane {

class ZT : public PathElement {
  public:
    const Children& children() const override;
    virtual std::shared_ptr<ZTAssignments> assignments() const = 0;
    virtual std::shared_ptr<ZTAttachments> attachments() const = 0;
    virtual std::shared_ptr<ZTCases> cases() const = 0;
    virtual std::shared_ptr<ZTCaseTypes> casetypes() const = 0;
    virtual std::shared_ptr<ZTChannels> channels() const = 0;
    virtual std::shared_ptr<ZTDataViews> dataViews() const = 0;
    virtual std::shared_ptr<ZTEnvironmentInfo> environmentInfo() const = 0;
    virtual std::shared_ptr<ZTObjects> objects() const = 0;
    virtual std::shared_ptr<ZTPages> pages() const = 0;
    virtual std::shared_ptr<ZTPortals> portals() const = 0;
    virtual std::shared_ptr<ZTRecents> recents() const = 0;

  private:
    LazyChildren children_;
};

}  // namespace orvane
