#include "layers/ZVCanvasServices.h"

#include "platform/ns/RunLoop.h"

std::shared_ptr<PMPathViewInterface> zvMainPathView() { return PMGlobalHelper::sharedInstance().mainPathView(); }

std::shared_ptr<ZVPathViewInterface> zvServices(const std::shared_ptr<PMPathViewInterface>& canvas) {
    return std::dynamic_pointer_cast<ZVPathViewInterface>(canvas);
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
