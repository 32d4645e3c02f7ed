#include "layers/ZVCanvasServices.h"

#include "platform/ns/RunLoop.h"

std::shared_ptr<PMPathViewInterface> zvMainPathView() { return PMGlobalHelper::sharedInstance().mainPathView(); }

std::shared_ptr<ZVPathViewInterface> zvServices(const std::shared_ptr<PMPathViewInterface>& canvas) {
    if (!canvas)
        return nullptr;
    // Every layer asks, several times each step of a drag of thousands: the last answer is
    // kept, both held weakly (a canvas gone is never taken for a new one at its address), and
    // given again while the same canvas asks.
    thread_local std::weak_ptr<PMPathViewInterface> lastCanvas;
    thread_local std::weak_ptr<ZVPathViewInterface> lastServices;
    if (!lastCanvas.owner_before(canvas) && !canvas.owner_before(lastCanvas))
        if (std::shared_ptr<PMPathViewInterface> same = lastCanvas.lock(); same && same.get() == canvas.get())
            if (std::shared_ptr<ZVPathViewInterface> services = lastServices.lock())
                return services;
    std::shared_ptr<ZVPathViewInterface> services = std::dynamic_pointer_cast<ZVPathViewInterface>(canvas);
    lastCanvas = canvas;
    lastServices = services;
    return services;
}

std::shared_ptr<ns::UndoManager> zvUndoManager(const std::shared_ptr<PMPathViewInterface>& canvas) {
    auto services = zvServices(canvas);
    return services ? services->undoManager() : nullptr;
}

std::shared_ptr<PMCodeGeneratorInterface> zvMainCodeGenerator() {
    auto canvas = zvMainPathView();
    return canvas ? canvas->codeGenerator() : nullptr;
}

int zvCodeType(const PMCodeGeneratorInterface* generator) { return generator ? generator->codeType() : ZVCodeTypeIOS; }

ns::RunLoop& zvRunLoop() { return PMGlobalHelper::sharedInstance().runLoop(); }

void zvScheduleRetry(const void* target, const QString& selector, std::function<void()> retry) {
    ns::RunLoop& loop = zvRunLoop();
    loop.cancelPreviousPerformRequests(target, selector, ns::Value());
    loop.perform(target, selector, ns::Value(), 1.0, std::move(retry));
}
