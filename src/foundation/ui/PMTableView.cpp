/*
 * Keeps the key-handling chain in two places: the table holds its own next responder, and the
 * controller holds the one after it as a dynamic property, so any QObject can serve as controller.
 */
#include "foundation/ui/PMTableView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariant>

namespace {
constexpr const char* kNextResponderProperty = "kelvaneNextResponder";
}

QObject* PMTableView::nextResponderOf(const QObject* controller) {
    return controller ? controller->property(kNextResponderProperty).value<QObject*>() : nullptr;
}

void PMTableView::setNextResponderOf(QObject* controller, QObject* responder) {
    controller->setProperty(kNextResponderProperty, QVariant::fromValue(responder));
}

QObject* PMTableView::nextResponder() const { return nextResponderSet_ ? nextResponder_.data() : parent(); }

void PMTableView::setViewController(QObject* controller) {
    // Takes the old controller out first: with the chain table, A, parent, setting B restores
    // table, parent and then builds table, B, parent.
    if (viewController_) {
        nextResponder_ = nextResponderOf(viewController_);
        nextResponderSet_ = true;
        setNextResponderOf(viewController_, nullptr);
    }
    viewController_ = controller;
    if (controller) {
        // Must run before nextResponder_ changes, or the controller would be made to follow
        // itself.
        setNextResponderOf(controller, nextResponder());
        nextResponder_ = controller;
        nextResponderSet_ = true;
    }
}

void PMTableView::setNextResponder(QObject* responder) {
    if (viewController_) {
        setNextResponderOf(viewController_, responder);
        return;
    }
    nextResponder_ = responder;
    nextResponderSet_ = true;
}

void PMTableView::keyPressEvent(QKeyEvent* event) {
    QTableView::keyPressEvent(event);
    if (event->isAccepted() || !viewController_)
        return;
    // The controller sees the key first; what it leaves goes on to the parent as usual.
    event->setAccepted(false);
    QCoreApplication::sendEvent(viewController_, event);
}
