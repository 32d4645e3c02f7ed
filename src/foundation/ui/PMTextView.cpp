/*
 * Copy and drag data is built from the selection as plain text.
 */
#include "foundation/ui/PMTextView.h"

#include <QMimeData>
#include <QTextDocumentFragment>

QMimeData* PMTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    // Going through the fragment yields ordinary newlines, where selectedText() would give U+2029
    // between paragraphs.
    data->setText(textCursor().selection().toPlainText());
    return data;
}
