#pragma once
// A text view that copies and drags plain text only, and whose selection does not drive the
// font panel.
#include <QTextEdit>

class PMTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit PMTextView(QWidget* parent = nullptr) : QTextEdit(parent) {}

protected:
    QMimeData* createMimeDataFromSelection() const override;
};
