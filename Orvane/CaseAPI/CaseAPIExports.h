/*
 * Declares a second, global set of names for types that live in namespace orvane. An alias makes
 * no new type, so an object made under either name passes to code written against the other
 * without conversion, and overloads cannot tell the two apart. Templates are forwarded through
 * alias templates that hand their parameters on in the same order. Including the header also pulls
 * in the headers, URL parameters and endpoint tree it names.
 */
#pragma once
// The case API's types under the names the engine exports to the host. Nothing in the client
// calls them; they are aliases of the engine's own types.

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/CaseInsensitiveDictionary.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/CaseAPI/ZT.h"

// The kit.
using OrvaneLurn_apiPathElement = orvane::PathElement;
// An alias template cannot be specialised; a specialisation has to be written for orvane::Response
// itself.
template <class T, class H>
using OrvaneLurn_apiResponse = orvane::Response<T, H>;
// Deduction sees through the alias: a function taking orvane::Success<T, H> deduces both arguments
// from an object declared under this name.
template <class T, class H>
using OrvaneLurn_apiSuccess = orvane::Success<T, H>;
using OrvaneLurn_apiHttpFailure = orvane::HttpFailure;
using OrvaneLurn_apiInternalFailure = orvane::InternalFailure;
// The five arguments are forwarded by position, so their order here has to stay that of
// orvane::Serialization.
template <class P, class B, class R, class RH, class RespH>
using OrvaneLurn_apiSerialization = orvane::Serialization<P, B, R, RH, RespH>;
// The alias declares no default argument, so the type has to be spelled out at each use.
template <class T>
using OrvaneLurn_apiConverter = orvane::Converter<T>;
using OrvaneLurn_apiTypeRegister = orvane::TypeRegister;
using OrvaneLurn_apiMappableContainer = orvane::MappableContainer;
using OrvaneLurn_apiURLParameters = orvane::URLParameters;
using OrvaneLurn_apiURLParametersEmpty = orvane::URLParameters::Empty;
using OrvaneLurn_apiHeadersContainer = orvane::HeadersContainer;
using OrvaneLurn_apiHeadersContainerEmpty = orvane::HeadersContainer::Empty;
using OrvaneLurn_apiMissingRequiredPropertyException = orvane::MissingRequiredPropertyException;
// Only the value type is open; the keys are std::string, stored lower-cased, in every instance.
template <class V>
using OrvaneLurn_apiCaseInsensitiveDictionary = orvane::CaseInsensitiveDictionary<V>;
using OrvaneLurn_apiEmptySerializer = orvane::EmptySerializer;

// The endpoint tree.
using OrvaneNzt_apiZT = orvane::ZT;
using OrvaneNzt_apiZTAssignments = orvane::ZTAssignments;
using OrvaneNzt_apiZTAttachments = orvane::ZTAttachments;
using OrvaneNzt_apiZTCases = orvane::ZTCases;
using OrvaneNzt_apiZTCaseTypes = orvane::ZTCaseTypes;
using OrvaneNzt_apiZTChannels = orvane::ZTChannels;
using OrvaneNzt_apiZTDataViews = orvane::ZTDataViews;
using OrvaneNzt_apiZTEnvironmentInfo = orvane::ZTEnvironmentInfo;
using OrvaneNzt_apiZTObjects = orvane::ZTObjects;
using OrvaneNzt_apiZTPages = orvane::ZTPages;
using OrvaneNzt_apiZTPortals = orvane::ZTPortals;
using OrvaneNzt_apiZTRecents = orvane::ZTRecents;
using OrvaneNzt_apiZTNextAssignment = orvane::ZTNextAssignment;
using OrvaneNzt_apiZTUploadAttachment = orvane::ZTUploadAttachment;
using OrvaneNzt_apiZTCasesCreateCaseRequest = orvane::CreateCaseRequest;

// URL parameters and headers.
using OrvaneNzt_apiZTViewType = orvane::ZTViewType;
using OrvaneNzt_apiViewTypeParameter = orvane::ViewTypeParameter;
using OrvaneNzt_apiViewTypeParameterFactory = orvane::ViewTypeParameter::Factory;
using OrvaneNzt_apiPortalParameter = orvane::PortalParameter;
using OrvaneNzt_apiPortalParameterFactory = orvane::PortalParameter::Factory;
using OrvaneNzt_apiETagContainer = orvane::ETagContainer;
using OrvaneNzt_apiETagContainerFactory = orvane::ETagContainer::Factory;
using OrvaneNzt_apiExpirationContainer = orvane::ExpirationContainer;
using OrvaneNzt_apiExpirationContainerFactory = orvane::ExpirationContainer::Factory;
using OrvaneNzt_apiResourceCreatedContainer = orvane::ResourceCreatedContainer;
using OrvaneNzt_apiResourceCreatedContainerFactory = orvane::ResourceCreatedContainer::Factory;
