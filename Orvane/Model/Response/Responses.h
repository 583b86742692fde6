#pragma once
// Every response record of the case API.

#include "Orvane/Model/Response/AttachmentResponse.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/Response/CaseStructure.h"
#include "Orvane/Model/Response/ChannelResponse.h"
#include "Orvane/Model/Response/DataViewResponse.h"
#include "Orvane/Model/Response/EnvironmentInfoResponse.h"
#include "Orvane/Model/Response/ErrorResponse.h"
#include "Orvane/Model/Response/FollowerResponse.h"
#include "Orvane/Model/Response/RoutingInfo.h"
#include "Orvane/Model/Response/UIResources.h"
#include "Orvane/Model/Response/ViewReference.h"
