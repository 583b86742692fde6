#pragma once
// The unqualified name of a type, generic arguments included, as condition descriptions and
// mutual-exclusion categories spell it. A class of ours declares it as a static member
// `vktTypeName`; platform types get a specialisation here.

#include <string>
#include <string_view>
#include <typeinfo>

class CLLocationManager;
class UIViewController;

template <class T>
struct VKTTypeName;

template <class T>
requires requires {
    T::vktTypeName;
}
struct VKTTypeName<T> {
    static constexpr std::string_view value = T::vktTypeName;
};

template <>
struct VKTTypeName<UIViewController> {
    static constexpr std::string_view value = "UIViewController";
};

template <>
struct VKTTypeName<CLLocationManager> {
    static constexpr std::string_view value = "CLLocationManager";
};

// The dynamic type's name without namespaces, for messages and descriptions: a class
// VeltraMobileSDK::ApplicationPlugin gives "ApplicationPlugin".
std::string VKTUnqualifiedTypeName(const std::type_info& type);
