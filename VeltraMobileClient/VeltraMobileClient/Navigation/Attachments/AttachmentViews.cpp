#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentViews.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIImage.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

namespace {

std::optional<UIColor> attachmentViewsFaded(const UIColor& color, CGFloat alpha) {
    return color.withAlphaComponent(color.alpha() * alpha);
}

// The extension of the path's file URL, as a file URL names it.
std::string attachmentViewsExtension(const std::string& path) {
    if (path.empty())
        return "";
    return URL::fileURL(path).pathExtension();
}

}  // namespace

AttachmentFileType attachmentFileType(std::string_view fileExtension) {
    const auto lowered = asciiLowercase(fileExtension);
    const auto is = [&](std::initializer_list<std::string_view> names) {
        for (auto name : names)
            if (lowered == name)
                return true;
        return false;
    };
    if (is({"doc", "docx", "txt"}))
        return AttachmentFileType::doc;
    if (is({"xls", "xlsx"}))
        return AttachmentFileType::xml;
    if (is({"ppt", "pptx"}))
        return AttachmentFileType::presentation;
    if (is({"mp3", "mp4a"}))
        return AttachmentFileType::audio;
    if (is({"pdf"}))
        return AttachmentFileType::pdf;
    if (is({"png", "jpg", "jpeg"}))
        return AttachmentFileType::image;
    return AttachmentFileType::attachment;
}

std::string_view rawText(AttachmentFileType type) {
    switch (type) {
        case AttachmentFileType::attachment:
            return "attachment";
        case AttachmentFileType::audio:
            return "audio";
        case AttachmentFileType::doc:
            return "doc";
        case AttachmentFileType::image:
            return "image";
        case AttachmentFileType::pdf:
            return "pdf";
        case AttachmentFileType::presentation:
            return "presentation";
        case AttachmentFileType::xml:
            return "xml";
    }
    return "attachment";
}

std::string iconName(AttachmentFileType type) {
    if (type == AttachmentFileType::image)
        type = AttachmentFileType::attachment;
    return "media_icon_" + std::string(rawText(type));
}

// ---------------------------------------------------------------------------------------------
// AttachmentIconView

std::shared_ptr<AttachmentIconView> AttachmentIconView::make(State state) {
    return std::make_shared<AttachmentIconView>(std::move(state));
}

AttachmentIconView::AttachmentIconView(State state)
    : UIView(CGRectZero), state_(std::move(state)), miniature_(UIImageView::make()) {
    veltra::checkOnMainThread();
    miniature_->layer().cornerRadius = 2;
    miniature_->setClipsToBounds(true);
    miniature_->setContentMode(UIViewContentMode::scaleAspectFill);
    redraw();
}

void AttachmentIconView::setState(State state) {
    veltra::checkOnMainThread();
    state_ = std::move(state);
    redraw();
}

void AttachmentIconView::redraw() {
    if (const auto* file = std::get_if<File>(&state_)) {
        const auto type = attachmentFileType(attachmentViewsExtension(file->path));
        std::shared_ptr<UIImage> image;
        if (type == AttachmentFileType::image) {
            std::ifstream in(URL::fileURL(file->path).path(), std::ios::binary);
            if (in) {
                std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
                image = UIImage::imageWithData(data);
            }
        }
        if (!image)
            image = UIImage::named(iconName(type), clientBundle());
        miniature_->setImage(image);
        showMiniature();
    } else if (const auto* progress = std::get_if<Progress>(&state_)) {
        showRing();
        progress_->value = progress->percent;
        progress_->setNeedsDisplay();
    } else if (std::holds_alternative<Error>(state_)) {
        auto image = UIImage::named(errorIconName, clientBundle());
        if (image)
            image = image->withTintColor(MobileTheme::current()->form.borderErrorBackgroundColor);
        miniature_->setImage(image);
        showMiniature();
    } else {
        miniature_->removeFromSuperview();
        if (progress_) {
            progress_->removeFromSuperview();
            progress_.reset();
        }
    }
    setNeedsDisplay();
}

void AttachmentIconView::showMiniature() {
    if (miniature_->superview())
        return;
    if (progress_) {
        progress_->removeFromSuperview();
        progress_.reset();
    }
    ::addSubview(*this, miniature_, {}, {}, Constraint::allEdges());
}

void AttachmentIconView::showRing() {
    if (progress_)
        return;
    miniature_->removeFromSuperview();
    const auto& theme = MobileTheme::current()->attachment;
    progress_ = CircleProgressBar::make(theme.progressOffsetColor);
    progress_->value = 0;
    progress_->ringWidth = 3;
    progress_->setUpLayers();
    progress_->setBackgroundColor(theme.progressColor);
    ::addSubview(*this, progress_, {}, {}, Constraint::allEdges());
}

void styleCancelMark(UIButton& button) {
    button.setTitle("\u2715", UIControlState::normal);
    button.setTitleColor(colorFromHexString("#252B32"), UIControlState::normal);
    button.setTitleColor(UIColor::white(2.0 / 3), UIControlState::highlighted);
    button.titleLabel()->setFont(skin_proxies::scaled(requiredFont("OpenSans-Regular", 24), 34));
}

// ---------------------------------------------------------------------------------------------
// FormAttachment

FormAttachment::FormAttachment(CGRect frame)
    : UIView(frame), iconView_(AttachmentIconView::make(AttachmentIconView::Empty{})) {
    veltra::checkOnMainThread();
    setAccessibilityIdentifier("vka_form_attachment");
    deleteButton_->setAccessibilityIdentifier("vka_form_attachment_delete");
}

std::shared_ptr<FormAttachment> FormAttachment::make() {
    auto row = std::make_shared<FormAttachment>();
    row->installLayout();
    return row;
}

void FormAttachment::installLayout() {
    ::addSubview(*this, iconView_, 44, 44,
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    ::addSubview(*this, nameLabel_, {}, 19,
                 {Constraint::equal(NSLayoutAttribute::top, 17),
                  Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*iconView_, NSLayoutAttribute::trailing), 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(*this, infoLabel_, {}, 18,
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*nameLabel_, NSLayoutAttribute::bottom), 4),
                  Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*nameLabel_, NSLayoutAttribute::leading)),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(*this, deleteButton_, 30, 44,
                 {Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    std::weak_ptr<FormAttachment> weak =
        std::static_pointer_cast<FormAttachment>(shared_from_this());
    addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak](auto& tap) {
        if (tap.state() != UIGestureRecognizerState::ended)
            return;  // a tap reports its start too
        if (auto row = weak.lock())
            row->selectAction();
    }));
    deleteButton_->addTarget(weak, "deleteAction", UIControlEvent::touchUpInside,
                             [weak](UIControl&) {
                                 if (auto row = weak.lock())
                                     row->deleteAction();
                             });
}

// The handlers run from copies: one may replace or drop the row's handlers, or the row.
void FormAttachment::selectAction() {
    veltra::checkOnMainThread();
    if (auto handler = selectHandler)
        handler();
}

void FormAttachment::deleteAction() {
    veltra::checkOnMainThread();
    if (auto handler = deleteHandler)
        handler();
}

void FormAttachment::applyNameColor() {
    const auto theme = MobileTheme::current();
    nameLabel_->setTextColor(isError_ ? theme->form.borderErrorBackgroundColor
                                      : theme->attachment.fileNameColor);
}

void FormAttachment::setError(bool error) {
    veltra::checkOnMainThread();
    if (error == isError_)
        return;
    isError_ = error;
    if (error)
        iconView_->setState(AttachmentIconView::Error{});
    else if (std::holds_alternative<AttachmentIconView::Progress>(iconView_->state()))
        iconView_->setState(AttachmentIconView::Empty{});
    applyNameColor();
}

void FormAttachment::applyStyle(bool enabled) {
    veltra::checkOnMainThread();
    applyLook(enabled);
    setDeleteButtonState(DeleteButtonState::delete_);
}

void FormAttachment::applyLook(bool enabled) {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    const auto& style = theme->attachment;
    nameLabel_->setFont(skin_proxies::scaled(style.buttonTextFont));
    applyNameColor();
    infoLabel_->setFont(skin_proxies::scaled(style.buttonInfoLabelFont));
    if (enabled) {
        infoLabel_->setTextColor(style.fileInfoColor);
        deleteButton_->setTintColor(style.buttonDeleteIconColor);
        iconView_->setAlpha(1);
    } else {
        const CGFloat alpha = theme->formField.disabledAlpha;
        deleteButton_->setTintColor(attachmentViewsFaded(style.buttonDeleteIconColor, alpha));
        infoLabel_->setTextColor(attachmentViewsFaded(style.fileInfoColor, alpha));
        iconView_->setAlpha(alpha);
        nameLabel_->setTextColor(attachmentViewsFaded(style.fileNameColor, alpha));
    }
}

void FormAttachment::setDeleteButtonState(DeleteButtonState state) {
    if (deleteButtonState_ == state)
        return;
    deleteButtonState_ = state;
    configureDeleteButton(state);
}

void FormAttachment::configureDeleteButton(DeleteButtonState state) {
    veltra::checkOnMainThread();
    switch (state) {
        case DeleteButtonState::delete_: {
            deleteButton_->setAlpha(1);
            deleteButton_->setTitle(std::nullopt, UIControlState::normal);
            auto image = imageWithVeltraIcon(MobileTheme::current()->attachment.deleteIconName,
                                             {30, 30}, UIColor::blackColor());
            deleteButton_->setImage(
                image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr,
                UIControlState::normal);
            break;
        }
        case DeleteButtonState::cancel:
            deleteButton_->setAlpha(1);
            deleteButton_->setImage(nullptr, UIControlState::normal);
            styleCancelMark(*deleteButton_);
            break;
        case DeleteButtonState::hidden:
            deleteButton_->setAlpha(0);
            break;
    }
}

void FormAttachment::showFileInfo(const std::string& path) {
    veltra::checkOnMainThread();
    const auto extension = asciiUppercase(attachmentViewsExtension(path));
    if (extension.empty())
        return;
    infoLabel_->setText(VKTLocalizedFormat("%@ file", {extension}));
}

void FormAttachment::showProgress(double percent) {
    veltra::checkOnMainThread();
    if (isError_) {
        setError(false);
        showFileInfo(nameLabel_->text().value_or(""));
    }
    iconView_->setState(AttachmentIconView::Progress{percent});
}

void FormAttachment::showTransfer(bool showsPercent, double percent) {
    veltra::checkOnMainThread();
    showProgress(percent);
    setDeleteButtonState(DeleteButtonState::cancel);
    if (showsPercent)
        infoLabel_->setText(std::to_string(static_cast<long long>(std::trunc(percent))) + "%");
}

void FormAttachment::showFile(const std::string& path, bool showsDelete) {
    veltra::checkOnMainThread();
    showFileInfo(path);
    iconView_->setState(AttachmentIconView::File{path});
    applyNameColor();
    setDeleteButtonState(showsDelete ? DeleteButtonState::delete_ : DeleteButtonState::hidden);
}

void FormAttachment::showError(const std::string& message) {
    veltra::checkOnMainThread();
    setError(true);
    infoLabel_->setText(message);
    setDeleteButtonState(DeleteButtonState::delete_);
}

// ---------------------------------------------------------------------------------------------
// FormSelectAttachment

FormSelectAttachment::FormSelectAttachment() : UIButton(CGRectZero) {
    veltra::checkOnMainThread();
    layer().cornerRadius = 4;
    setClipsToBounds(true);
    setTitle(VKTLocalizedString("Attach a file"), UIControlState::normal);
    setAccessibilityIdentifier("vka_form_attachment_select");
}

void FormSelectAttachment::stateDidChange() {
    UIButton::stateDidChange();
    setNeedsDisplay();
}

void FormSelectAttachment::draw(CGRect rect) {
    veltra::checkOnMainThread();
    UIButton::draw(rect);
    const auto theme = MobileTheme::current();
    const std::optional<UIColor> fill =
        isError           ? std::optional(theme->form.buttonErrorBackgroundColor)
        : isHighlighted() ? std::optional(theme->attachment.buttonHighlightedColor)
                          : backgroundColor();
    const UIColor stroke =
        isError ? theme->form.borderErrorBackgroundColor : theme->attachment.borderBackgroundColor;
    // The dashed border, 2 on and 2 off from phase 0, as dashes of its own: a line width of 2
    // centred on the edge, within the bounds the button clips to.
    std::vector<CAShapeLayer> shapes;
    CAShapeLayer background;
    background.path = CGPath::roundedRectangle(rect, 4);
    background.fillColor = fill;
    background.strokeColor = stroke;
    background.lineWidth = 0;
    shapes.push_back(background);
    const CGFloat radius = 4, dash = 2, width = 2;
    const CGFloat left = rect.origin.x, top = rect.origin.y;
    const CGFloat right = left + rect.size.width, bottom = top + rect.size.height;
    const auto dashAt = [&](CGRect piece) {
        CAShapeLayer segment;
        segment.path = CGPath::rectangle(piece);
        segment.fillColor = stroke;
        shapes.push_back(segment);
    };
    for (CGFloat x = left + radius; x + dash <= right - radius; x += 2 * dash) {
        dashAt(CGRect::make(x, top - width / 2, dash, width));
        dashAt(CGRect::make(x, bottom - width / 2, dash, width));
    }
    for (CGFloat y = top + radius; y + dash <= bottom - radius; y += 2 * dash) {
        dashAt(CGRect::make(left - width / 2, y, width, dash));
        dashAt(CGRect::make(right - width / 2, y, width, dash));
    }
    layer().shapeSublayers = std::move(shapes);
}

void FormSelectAttachment::applyStyle(bool enabled) {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    const auto& style = theme->attachment;
    const CGFloat alpha = enabled ? 1 : theme->formField.disabledAlpha;
    setBackgroundColor(attachmentViewsFaded(style.buttonBackgroundColor, alpha));
    setTitleColor(attachmentViewsFaded(style.buttonTextColor, alpha), UIControlState::normal);
    auto icon = imageWithVeltraIcon(style.attachIconName, {17, 20}, UIColor::blackColor());
    setImage(
        icon ? imageWithTint(icon, *attachmentViewsFaded(style.fileNameColor, alpha)) : nullptr,
        UIControlState::normal);
    titleLabel()->setFont(skin_proxies::scaled(style.buttonTextFont));
    setNeedsDisplay();
}
