#pragma once
// A table view that puts its view controller into the key-handling chain: keys the table does
// not handle go to the controller first, then to what followed the table before.
#include <QPointer>
#include <QTableView>

class PMTableView : public QTableView {
    Q_OBJECT
public:
    explicit PMTableView(QWidget* parent = nullptr) : QTableView(parent) {}

    QObject* viewController() const { return viewController_; }
    // The chain reads table, controller, then the table's former next responder; setting
    // another controller (or none) restores the former chain first.
    void setViewController(QObject* controller);
    // The next object that receives unhandled keys (the parent widget unless set).
    QObject* nextResponder() const;
    // With a controller, the responder goes behind the controller.
    void setNextResponder(QObject* responder);

    // The responder that follows a controller in this table's chain.
    static QObject* nextResponderOf(const QObject* controller);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    static void setNextResponderOf(QObject* controller, QObject* responder);

    QPointer<QObject> viewController_;
    QPointer<QObject> nextResponder_;
    bool nextResponderSet_ = false;
};
