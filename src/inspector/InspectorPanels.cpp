#include "inspector/InspectorPanels.h"

#include "canvas/KMPathView.h"
#include "canvas/ZVPanelRegistry.h"
#include "inspector/PMSelectorViewController.h"
#include "inspector/ZVBindContainerController.h"

#include <QPointer>

namespace {

const QString kSelected = QStringLiteral("selectedPathContainer");
const QString kSelectedAll = QStringLiteral("selectedPathContainers");

// The property inspector as the window's right-hand panel.
class PropertyInspectorPanel final : public ZVSelectionInspectorInterface {
public:
    PropertyInspectorPanel() : controller_(PMSelectorViewController::make()), view_(controller_->tableView()) {}
    ~PropertyInspectorPanel() override { bindInspectorSelection(*controller_, nullptr); }

    QWidget* view() const override { return view_; }
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override {
        canvas_ = canvas;
        controller_->setPathView(canvas);
        bindInspectorSelection(*controller_, canvas);
    }
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }

private:
    std::shared_ptr<PMSelectorViewController> controller_;
    QPointer<QWidget> view_;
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
        return std::make_shared<PropertyInspectorPanel>();
    });
}
