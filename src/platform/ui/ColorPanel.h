#pragma once
// ui::ColorPanel: the process's one shared colour panel. It holds the current colour (with
// alpha), the clients it feeds — colour wells, of which exclusive activation leaves exactly
// one — and the picker modes the user chooses between. The user's picks reach every active
// client; colours set by code (a well showing its colour in the panel) reach none.
//
// Its content view (the mode pages: a full picker, RGB sliders, a swatch grid) lives in a
// floating tool window until an inspector takes it into itself (takeContentView); from then
// on the window stays empty, as a window whose content was borrowed. The service itself needs
// no window: tests drive it headless through userPickedColor and setMode.
#include "platform/cg/Color.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QColorDialog;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace ui {

// What the panel feeds: a colour well's hidden client.
class ColorPanelClient {
public:
    virtual ~ColorPanelClient();
    // The user picked a colour in the panel while this client was active.
    virtual void colorPanelDidPickColor(const cg::Color& color) = 0;
    // The client stopped being active (another client took the panel exclusively, it was
    // deactivated, or the panel's window closed); wells redraw their indicator.
    virtual void colorPanelDidDeactivate() {}
};

class ColorPanel : public QObject {
    Q_OBJECT
public:
    // One picker mode: what a toolbar item of the panel shows and switches to.
    struct Mode {
        QString identifier;
        QString toolTip;
        QIcon icon;
    };

    static ColorPanel& shared();
    // Whether the shared panel was made (asking for it makes it).
    static bool sharedColorPanelExists();

    // ---- Colour ----
    const cg::Color& color() const { return color_; }
    // Shows the colour; no client hears of it.
    void setColor(const cg::Color& color);
    // A colour the user picked: shown, and handed to every active client.
    void userPickedColor(const cg::Color& color);
    bool showsAlpha() const { return showsAlpha_; }
    void setShowsAlpha(bool shows);

    // ---- Clients ----
    // Exclusive activation deactivates every other client first; a client activated without
    // it joins the active ones.
    void activate(ColorPanelClient* client, bool exclusive);
    // What a click on any colour well does, the one way a client takes the panel: the client
    // becomes the only active one (every other is told it is not), the panel shows `color`
    // (no client hears of it) and its floating window comes to the front, unless an inspector
    // holds the panel's content. What the user then picks goes to this client alone.
    void showFor(ColorPanelClient* client, const cg::Color& color);
    void deactivate(ColorPanelClient* client);
    bool isActive(const ColorPanelClient* client) const;
    std::size_t activeClientCount() const { return active_.size(); }

    // ---- Picker modes ----
    const std::vector<Mode>& modes() const { return modes_; }
    int mode() const { return mode_; }
    QString selectedModeIdentifier() const;
    // What a mode's toolbar item does: shows that page (out-of-range indexes are ignored).
    void setMode(int index);

    // ---- Window and content ----
    // The floating window (made on first use); it shows the content view while the panel owns it.
    QWidget* window();
    bool isVisible() const;
    void orderFront();
    void orderOut();
    // The pages of the modes. takeContentView hands it to a new parent, which keeps it.
    QWidget* contentView();
    QWidget* takeContentView(QWidget* newParent);
    bool contentViewTaken() const { return contentTaken_; }

protected:
    // The floating window closing ends every client's activation: no well stays marked active
    // for a panel that is gone.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void colorChanged();
    void modeChanged(int index);

private:
    ColorPanel();
    ~ColorPanel() override;
    void buildContent();
    void showColorInPages();
    void pickedFromPage(const QColor& color);

    cg::Color color_ = cg::Color::colorWithCalibratedWhite(0, 1);
    bool showsAlpha_ = true;
    std::vector<ColorPanelClient*> active_;
    std::vector<Mode> modes_;
    int mode_ = 0;
    bool updatingPages_ = false;
    bool contentTaken_ = false;
    QPointer<QWidget> window_;
    QPointer<QTabBar> windowModeBar_;
    QPointer<QWidget> content_;
    QPointer<QStackedWidget> pages_;
    QPointer<QColorDialog> picker_;
    std::vector<QWidget*> sliders_; // red, green, blue, alpha (QSlider)
};

} // namespace ui
