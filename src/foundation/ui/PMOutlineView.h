#pragma once
// The layer outline's tree view. It does not take the keyboard focus (the canvas keeps it);
// Return, Space, Delete and Forward Delete reach it as key equivalents from the window and are
// handed to its delegate.
#include <QKeyEvent>
#include <QTreeView>

class PMOutlineView;

class PMOutlineViewDelegate {
public:
    virtual ~PMOutlineViewDelegate() = default;
    // Each answers whether it handled the key; the defaults do not.
    virtual bool outlineDidRecieveEnterOrSpaceKey(PMOutlineView* outlineView) {
        (void)outlineView;
        return false;
    }
    virtual bool outlineViewDidRecieveDeleteKey(PMOutlineView* outlineView) {
        (void)outlineView;
        return false;
    }
};

class PMOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit PMOutlineView(QWidget* parent = nullptr);

    void setOutlineDelegate(PMOutlineViewDelegate* delegate) { delegate_ = delegate; }
    PMOutlineViewDelegate* outlineDelegate() const { return delegate_; }
    static bool acceptsFirstResponder() { return false; }

    // True when the key went to the delegate: exactly one character, Return or Space for the
    // enter message, Delete or Forward Delete for the delete message.
    bool performKeyEquivalent(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PMOutlineViewDelegate* delegate_ = nullptr; // not owned: the delegate outlives the view
};
