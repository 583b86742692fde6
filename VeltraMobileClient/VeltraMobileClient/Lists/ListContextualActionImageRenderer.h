#pragma once
// The picture of a list row's swipe button: the action's icon over its one-line title, as high as
// the row. One shared renderer serves every list. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/NSAttributedString.h"

class UIImage;
class UIView;

class ListContextualActionImageRenderer {
  public:
    struct Configuration {
        std::optional<std::string> title;
        std::optional<std::string> icon;
        double width = 0;
        double height = 0;
        std::optional<TextAttributes> textAttributes;
    };
    static constexpr double iconSide = 32;
    // How wide the list screens ask for their pictures.
    static constexpr double actionWidth = 60;

    static ListContextualActionImageRenderer& shared();

    // An empty image when nothing could be drawn.
    std::shared_ptr<UIImage> image(const Configuration& configuration) const;
    // The laid-out view the picture is drawn from.
    std::shared_ptr<UIView> view(const Configuration& configuration) const;
};
