#pragma once
// ZTGradientColorWell: the swatch button of every colour and gradient value in the
// inspectors. It shows a solid colour, or a linear or radial gradient, and an indicator strip
// at its right that is green while the well is the one the shared colour panel feeds. It edits
// nothing itself: a click, or a colour picked in the panel, ends in one call of its outside
// action, whose target reads the well and changes the model with the model's own undo.
//
// The panel's client is the well's hidden colour well (ZTHiddenColorWell), never shown: a
// click activates it exclusively, so at most one well is active; the wells also agree on that
// through "ZTColorWellActivateNotification", posted by the well that becomes active.
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Gradient.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ui/ColorPanel.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>

class ZTGradientColorWell;

inline const QString kZTColorWellActivateNotification = QStringLiteral("ZTColorWellActivateNotification");

// What an outside action reads from its sender: the hidden well (a colour from the panel) or
// the gradient well itself (senderType 1).
class ZTColorSource {
public:
    virtual ~ZTColorSource() = default;
    virtual cg::Color color() const = 0;
    virtual bool clickedFromButton() const = 0;
    // Whether the well is the one the colour panel feeds.
    virtual bool isActive() const = 0;
    // The rule every well's target keeps: a click on a well shows the value's colour in the
    // colour panel and changes nothing; a colour the user picks there, while the well is the
    // panel's, is the new value.
    bool isPickedColor() const { return !clickedFromButton() && isActive(); }
};

// The well's client of the shared colour panel. Whatever target it is given, it reports to its
// owner's buttonClicked with itself as the sender.
class ZTHiddenColorWell : public ui::ColorPanelClient, public ZTColorSource {
public:
    explicit ZTHiddenColorWell(ZTGradientColorWell* owner) : owner_(owner) {}
    ~ZTHiddenColorWell() override;

    cg::Color color() const override { return color_; }
    void setColor(const cg::Color& color);
    bool clickedFromButton() const override { return clickedFromButton_; }
    void setClickedFromButton(bool v) { clickedFromButton_ = v; }
    ZTGradientColorWell* owner() const { return owner_; }

    bool isActive() const override;
    // Exclusive activation shows the panel with this colour and deactivates every other client.
    void activate(bool exclusive);
    void deactivate();

    void colorPanelDidPickColor(const cg::Color& color) override;
    void colorPanelDidDeactivate() override;

private:
    ZTGradientColorWell* owner_;
    cg::Color color_ = cg::Color::blackColor();
    bool clickedFromButton_ = false;
};

class ZTGradientColorWell : public QPushButton, public ZTColorSource {
    Q_OBJECT
public:
    // The outside action: the sender and the well's identifier.
    using Action = std::function<void(ZTColorSource& sender, const QString& identifier)>;

    explicit ZTGradientColorWell(QWidget* parent = nullptr);
    ~ZTGradientColorWell() override;

    // ---- Target and action ----
    void setAction(Action action) { externalAction_ = std::move(action); }
    bool hasExternalTarget() const { return bool(externalAction_); }
    void addColorWellTarget(Action action) { setAction(std::move(action)); }
    // 1: the action receives the well itself; otherwise the hidden well.
    std::int64_t senderType() const { return senderType_; }
    void setSenderType(std::int64_t type) { senderType_ = type; }
    const QString& identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }

    // The one entry for a click (sender: the well) and a colour from the panel (the hidden well).
    virtual void buttonClicked(ZTColorSource& sender);
    void setActivated(bool flag);
    bool isActive() const override { return hiddenColorWell_.isActive(); }
    ZTHiddenColorWell& hiddenColorWell() { return hiddenColorWell_; }

    // ---- Values ----
    cg::Color color() const override { return color_.value_or(cg::Color::blackColor()); }
    const std::optional<cg::Color>& storedColor() const { return color_; }
    void setColor(const cg::Color& color);
    void setColor(const std::optional<cg::Color>& color);
    // Shows no colour (an empty swatch), as for a value that is not there.
    void clearColor();
    cg::Color cgColor() const { return color(); }
    void setCgColor(const std::optional<cg::Color>& color) { setColor(color); }
    const std::optional<cg::Color>& theColor() const { return theColor_; }
    void _setHiddenColorWellColor(const std::optional<cg::Color>& color);
    bool clickedFromButton() const override { return clickedFromButton_; }

    std::shared_ptr<const cg::Gradient> gradient() const { return gradient_; }
    void setGradient(const std::shared_ptr<const cg::Gradient>& gradient);
    std::int32_t gradientType() const { return gradientType_; }
    void setGradientType(std::int32_t type);
    std::int32_t fillType() const { return fillType_; }
    void setFillType(std::int32_t type) { fillType_ = type; }
    cg::Point initialRelativePoint() const { return initialRelativePoint_; }
    void setInitialRelativePoint(cg::Point p);
    cg::Point endRelativePoint() const { return endRelativePoint_; }
    void setEndRelativePoint(cg::Point p);
    void setInitialRelativePointFlipY(cg::Point p) { setInitialRelativePoint({p.x, 1 - p.y}); }
    void setEndRelativePointFlipY(cg::Point p) { setEndRelativePoint({p.x, 1 - p.y}); }
    double initialRadialGradientRelativeRadius() const { return initialRadius_; }
    void setInitialRadialGradientRelativeRadius(double r);
    double endRadialGradientRelativeRadius() const { return endRadius_; }
    void setEndRadialGradientRelativeRadius(double r);
    double indicatorWidth() const { return indicatorWidth_; }
    void setIndicatorWidth(double w) { indicatorWidth_ = w; }
    void startBatchUpdate() { isBatchUpdate_ = true; }
    void endBatchUpdate();
    bool isBatchUpdate() const { return isBatchUpdate_; }
    // The well a "ZTColorWellActivateNotification" names (null once it is gone).
    static ZTGradientColorWell* wellFromNotification(const ns::Notification& n);
    // Redraws requested (tests read it).
    int redrawCount() const { return redraws_; }

    // ---- Geometry, in the well's y-up points ----
    cg::Rect indicatorRect() const;
    cg::Rect fillRect() const;

signals:
    // "color" changed on its own (no outside target): what observers of the well see.
    void colorAnnounced();

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void drawIndicatorRect(QPainter& painter, const cg::Rect& rect);
    virtual void drawCellInsideRect(QPainter& painter, const cg::Rect& rect);

private:
    void redraw();
    void gradientWellActivated(const ns::Notification& n);
    QRectF toQt(const cg::Rect& r) const;

    ZTHiddenColorWell hiddenColorWell_;
    Action externalAction_;
    std::int64_t senderType_ = 0;
    QString identifier_;
    bool isBatchUpdate_ = false;
    bool clickedFromButton_ = false;
    std::int32_t fillType_ = 0;
    std::int32_t gradientType_ = 0;
    std::shared_ptr<const cg::Gradient> gradient_;
    std::optional<cg::Color> color_;
    std::optional<cg::Color> theColor_;
    cg::Point initialRelativePoint_{0, 0};
    cg::Point endRelativePoint_{0, 0};
    double initialRadius_ = 0;
    double endRadius_ = 0;
    double indicatorWidth_ = 0;
    int redraws_ = 0;
    ns::NotificationCenter::Token activationToken_;
};
