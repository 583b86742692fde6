#pragma once
// The page's JSON object of an authorisation response: the fourteen keys of a stored record,
// and "transactionDateTime" too for a fresh authorisation. A text the response lacks is the
// four-letter text "null".

#include <boost/json/fwd.hpp>

#include "Platform/PaymentDevice/PaymentDeviceSDK.h"

boost::json::object authorizationResponseObject(const tavrix::AuthorizationResponse& response,
                                                bool withDateTime);
