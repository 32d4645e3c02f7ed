#pragma once
// ZVTimingFunctionPopoverController: the content of the keyframe inspector's timing popover.
// Its view holds the curve editor, the four control-point values as step fields bound to the
// editor both ways, and the confirm button. It decides nothing itself: the confirm button
// sends its action to the target set with setConfirmAction (the inspector, which writes the
// curve), and whoever shows the popover writes the editor's values before showing it.
#include <QPointer>

#include <functional>
#include <memory>

class QPushButton;
class QWidget;
class PMStepTextField;
class ZVTimingFunctionView;

class ZVTimingFunctionPopoverController {
public:
    // The view is made here and owned by whoever takes it (the popover).
    ZVTimingFunctionPopoverController();

    QWidget* view() const { return view_; }
    ZVTimingFunctionView* timingFunctionView() const { return timingFunctionView_; }
    QPushButton* okButton() const { return okButton_; }
    // The field of one of "firstX", "firstY", "secondX", "secondY"; null for any other key.
    PMStepTextField* fieldForKey(const QString& key) const;
    // The confirm button's action.
    void setConfirmAction(std::function<void()> action) { *confirm_ = std::move(action); }

private:
    QPointer<QWidget> view_;
    QPointer<ZVTimingFunctionView> timingFunctionView_;
    QPointer<QPushButton> okButton_;
    // Shared with the button's connection: the view may outlive this controller.
    std::shared_ptr<std::function<void()>> confirm_ = std::make_shared<std::function<void()>>();
};
