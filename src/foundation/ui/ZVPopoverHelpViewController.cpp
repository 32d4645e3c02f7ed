/*
 * Builds a small margin-framed view around one word-wrapped, selectable label and passes text to
 * and from that label.
 */
#include "foundation/ui/ZVPopoverHelpViewController.h"

#include <QLabel>
#include <QVBoxLayout>

ZVPopoverHelpViewController::ZVPopoverHelpViewController(const QString& text)
    : view_(new QWidget), label_(new QLabel(text)) {
    view_->setObjectName(QStringLiteral("popoverHelp"));
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setMaximumWidth(280);
    auto* layout = new QVBoxLayout(view_);
    layout->setContentsMargins(8, 4, 8, 4);
    // The layout makes the label a child of view_, so text() and setText() need the view alive.
    layout->addWidget(label_);
}

QString ZVPopoverHelpViewController::text() const { return label_->text(); }

void ZVPopoverHelpViewController::setText(const QString& text) { label_->setText(text); }
