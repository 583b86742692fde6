#pragma once
// The names under which the client library sees the engine's data model.

#include "Orvane/Model/Response/Responses.h"
#include "Orvane/Model/SerializablePage.h"

using OrvaneSerializable_pageSerializablePageElement = orvane::SerializablePageElement;

using OrvaneNzt_apiZTCaseResponse = orvane::ZTCaseResponse;
using OrvaneNzt_apiNextAssignmentInfo = orvane::NextAssignmentInfo;
using OrvaneNzt_apiLink = orvane::Link;

using OrvaneNzt_apiUIResources = orvane::UIResources;
using OrvaneNzt_apiResources = orvane::Resources;
using OrvaneNzt_apiField = orvane::Field;
using OrvaneNzt_apiDataPageMeta = orvane::DataPageMeta;

using OrvaneNzt_apiViewReference = orvane::ViewReference;
using OrvaneNzt_apiViewReferenceConfig = orvane::ViewReferenceConfig;
using OrvaneNzt_apiParagraph = orvane::Paragraph;
using OrvaneNzt_apiActionButton = orvane::ActionButton;
using OrvaneNzt_apiUILink = orvane::UILink;
using OrvaneNzt_apiNavigation = orvane::Navigation;
using OrvaneNzt_apiNavigationStep = orvane::NavigationStep;

using OrvaneNzt_apiZTEnvironmentInfoResponse = orvane::ZTEnvironmentInfoResponse;
using OrvaneNzt_apiZTEnvironmentInfoResponseTheme = orvane::ZTEnvironmentInfoResponse::Theme;
using OrvaneNzt_apiZTEnvironmentInfoResponseEnvironmentInfo =
    orvane::ZTEnvironmentInfoResponse::EnvironmentInfo;
using OrvaneNzt_apiZTEnvironmentInfoResponseOperator = orvane::ZTEnvironmentInfoResponse::Operator;

using OrvaneNzt_apiRoutingInfo = orvane::RoutingInfo;
using OrvaneNzt_apiRoutingInfoRouteMeta = orvane::RoutingInfo::RouteMeta;
using OrvaneNzt_apiRoutingInfoRestAPIDetail = orvane::RoutingInfo::RestAPIDetail;
using OrvaneNzt_apiRoutingInfoRoute = orvane::RoutingInfo::Route;
using OrvaneNzt_apiZTRecentResponse = orvane::ZTRecentResponse;
using OrvaneNzt_apiRecent = orvane::Recent;

using OrvaneNzt_apiZTAttachmentResponse = orvane::ZTAttachmentResponse;
