#pragma once
// ZVPopoverHelpViewController: the content of a help popover, a few lines of explanation
// beside the control they explain. It has no behaviour of its own: its view shows the text.
#include <QString>

class QLabel;
class QWidget;

class ZVPopoverHelpViewController {
public:
    // The view is made here and owned by whoever takes it (a popover, a layout).
    explicit ZVPopoverHelpViewController(const QString& text = {});

    QWidget* view() const { return view_; }
    QString text() const;
    void setText(const QString& text);

private:
    QWidget* view_ = nullptr;
    QLabel* label_ = nullptr;
};
