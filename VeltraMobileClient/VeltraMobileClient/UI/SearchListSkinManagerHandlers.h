#pragma once
// The skin's styling of the search and list screens (see ScreenSkinManagerHandlers.h for the
// others).

#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"

// The search bar from the "mobile header" header style (its look depends on whether the engine's
// native screens are on), the category bar from the "mobile search categories" menu, and the
// result tables on the workarea's background, else a light gray.
class SearchScreenSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    static constexpr const char* workareaFallback = "#E6EAED";
    static constexpr const char* headerBackgroundColor = "#F1F2F3";
    static constexpr const char* headerTextColor = "#123368";
    static constexpr const char* placeholderTextColor = "#6F758F";
    void style(const VKTSkin& skin) override;
};

// The list tables on the workarea's background, the empty-list view, the row titles, and the
// status tags from the "strong" button format.
class ListScreenSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    static constexpr const char* emptyListColor = "#6F758F";
    void style(const VKTSkin& skin) override;
};
