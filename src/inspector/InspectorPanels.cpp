#include "inspector/InspectorPanels.h"

#include "canvas/KMPathCanvasContextMenu.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVAnimatorPanelInterface.h"
#include "canvas/ZVPanelRegistry.h"
#include "inspector/PMGroupCellView.h"
#include "inspector/PMPathGroupViewController.h"
#include "inspector/PMSelectorViewController.h"
#include "inspector/PMVertexSelectorViewController.h"
#include "inspector/ZVBindContainerController.h"
#include "inspector/ZVCanvasOptionView.h"
#include "inspector/ZVDynamicTableVC.h"
#include "inspector/ZVKeySelectorViewController.h"

#include <QPointer>

namespace {

const QString kSelected = QStringLiteral("selectedPathContainer");
const QString kSelectedAll = QStringLiteral("selectedPathContainers");

// Who binds an inspector's "selectedPathContainer(s)" to its canvas's: the document window
// binds the property and script-layer inspectors' while it starts observing its canvas; the
// vertex and keyframe inspectors follow the canvas they are given.
enum class SelectionBinding { ByWindow, ByPanel };

// A table inspector as a right-hand panel: the property, script-layer, vertex and keyframe
// inspectors.
template <class Controller, class Interface, SelectionBinding Binding>
class InspectorPanel final : public Interface {
public:
    InspectorPanel() : controller_(Controller::make()), view_(controller_->tableView()) {}
    ~InspectorPanel() override { bindInspectorSelection(*controller_, nullptr); }

    QWidget* view() const override { return view_; }
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override {
        canvas_ = canvas;
        controller_->setPathView(canvas);
        if (Binding == SelectionBinding::ByPanel || !canvas)
            bindInspectorSelection(*controller_, canvas);
    }
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }
    std::shared_ptr<ns::Object> controller() const override { return controller_; }
    std::optional<QString> scriptText() const {
        if constexpr (requires(const Controller& c) { c.scriptText(); })
            return controller_->scriptText();
        else
            return std::nullopt;
    }

private:
    std::shared_ptr<Controller> controller_;
    QPointer<QWidget> view_;
    std::weak_ptr<KMPathView> canvas_;
};

// The widget that shows `canvas` in the window of `near`: its context-menu items act through
// it, as the canvas's own right click does. Null when the window shows no such widget.
QWidget* canvasWidgetFor(const PMPathView& canvas, const QWidget* near) {
    QWidget* window = near ? near->window() : nullptr;
    if (!window)
        return nullptr;
    for (KMPathCanvasWidget* widget : window->findChildren<KMPathCanvasWidget*>())
        if (widget->canvas().get() == &canvas)
            return widget;
    return nullptr;
}

// The layer outline, "Layers". A right click tells the canvas's timeline panel that a context
// menu from the layer list is in progress, for as long as it is, and shows the canvas's own
// context menu for the selected layers; its items act on the canvas as they do there.
class LayerOutlinePanel final : public ZVLayerOutlineInterface {
public:
    LayerOutlinePanel() : controller_(PMPathGroupViewController::make()) {
        controller_->setEventFromContextMenuHandler([](PMPathView& canvas, bool fromOutline) {
            if (auto* scene = dynamic_cast<KMPathView*>(&canvas))
                if (std::shared_ptr<ZVAnimatorPanelInterface> timeline = scene->animatorController())
                    timeline->setEventFromContextMenuInPathView(fromOutline);
        });
        QPointer<QWidget> outline = controller_->outlineView();
        controller_->setMenuForPathContainers(
            [outline](PMPathView& canvas, const PMPathGroupViewController::GroupList& layers) -> QMenu* {
                // The data lends its submenus to the menu: it lives as long as the menu.
                auto data = std::make_shared<PMMenu>(canvas.menuForPathContainers(layers));
                QMenu* menu = KMPathCanvasContextMenu::makeMenu(*data, canvasWidgetFor(canvas, outline));
                QObject::connect(menu, &QObject::destroyed, [data] {});
                return menu;
            });
    }

    QWidget* view() const override { return controller_->outlineView(); }
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override {
        canvas_ = canvas;
        controller_->setPathView(canvas);
    }
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }
    void reloadData() override { controller_->reloadData(); }

private:
    std::shared_ptr<PMPathGroupViewController> controller_;
    std::weak_ptr<KMPathView> canvas_;
};

// The canvas options, shown in the canvas popover. The document window binds the canvas's
// colour to theirs and observes their size.
class CanvasOptionsPanel final : public ZVCanvasOptionsInterface {
public:
    CanvasOptionsPanel() : options_(std::make_shared<ZVCanvasOptionView>()) {}

    QWidget* view() const override { return options_->view(); }
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override { canvas_ = canvas; }
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }
    std::shared_ptr<ns::Object> controller() const override { return options_; }
    cg::Size canvasSize() const override { return options_->canvasSize(); }
    cg::Color canvasColor() const override { return options_->canvasColor(); }
    void setCanvasColor(const cg::Color& color) override { options_->setCanvasColor(color); }
    ns::Dictionary currentSizeDict() const override { return options_->currentSizeDict(); }
    void setCurrentSizeDict(const ns::Dictionary& size) override { options_->setCurrentSizeDict(size); }
    void showCanvasSize(cg::Size size) override { options_->showCanvasSize(size); }

private:
    std::shared_ptr<ZVCanvasOptionView> options_;
    std::weak_ptr<KMPathView> canvas_;
};

} // namespace

void bindInspectorSelection(ns::Object& inspector, const std::shared_ptr<KMPathView>& canvas) {
    if (!canvas) {
        inspector.unbind(kSelected);
        inspector.unbind(kSelectedAll);
        return;
    }
    inspector.bind(kSelected, canvas, kSelected);
    inspector.bind(kSelectedAll, canvas, kSelectedAll);
}

void registerInspectorPanels() {
    registerBindingPanel();
    ZVPanelRegistry::setFactory(ZVPanelRole::PropertyInspector, [](const ZVPanelContext&) {
        return std::make_shared<InspectorPanel<PMSelectorViewController, ZVSelectionInspectorInterface, SelectionBinding::ByWindow>>();
    });
    ZVPanelRegistry::setFactory(ZVPanelRole::ScriptInspector, [](const ZVPanelContext&) {
        return std::make_shared<InspectorPanel<ZVDynamicTableVC, ZVSelectionInspectorInterface, SelectionBinding::ByWindow>>();
    });
    ZVPanelRegistry::setFactory(ZVPanelRole::VertexInspector, [](const ZVPanelContext&) {
        return std::make_shared<InspectorPanel<PMVertexSelectorViewController, ZVPanelInterface, SelectionBinding::ByPanel>>();
    });
    ZVPanelRegistry::setFactory(ZVPanelRole::KeyframeInspector, [](const ZVPanelContext&) {
        return std::make_shared<InspectorPanel<ZVKeySelectorViewController, ZVPanelInterface, SelectionBinding::ByPanel>>();
    });
    ZVPanelRegistry::setFactory(ZVPanelRole::LayerOutline, [](const ZVPanelContext&) {
        return std::make_shared<LayerOutlinePanel>();
    });
    ZVPanelRegistry::setFactory(ZVPanelRole::CanvasOptions, [](const ZVPanelContext&) {
        return std::make_shared<CanvasOptionsPanel>();
    });
}
