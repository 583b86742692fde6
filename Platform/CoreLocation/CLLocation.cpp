/*
 * Leaves the number format to doubleDescription(), as the geocoder's query does.
 */
#include "Platform/CoreLocation/CLLocation.h"

#include "Platform/Foundation/DoubleDescription.h"

std::string description(const CLLocationCoordinate2D& coordinate) {
    return doubleDescription(coordinate.latitude) + "," + doubleDescription(coordinate.longitude);
}
