#pragma once
// While a scope lives, layers archived on this thread are written as their copies would be
// written: every scene layer of the tree with a new identifier, its own identifier as the
// previous one and the copying canvas named, and every layer's named colours by identifier.
// Copying to the pasteboard archives the selected layers this way instead of copying them
// first, which would archive and read back each tree once more.
#include <QString>

class PMPathGroupCopyArchiveScope {
public:
    explicit PMPathGroupCopyArchiveScope(QString copiedFromCanvas);
    ~PMPathGroupCopyArchiveScope();
    PMPathGroupCopyArchiveScope(const PMPathGroupCopyArchiveScope&) = delete;
    PMPathGroupCopyArchiveScope& operator=(const PMPathGroupCopyArchiveScope&) = delete;

    // The innermost scope of this thread; null outside every scope.
    static const PMPathGroupCopyArchiveScope* current();
    // The unique identifier of the canvas the layers are copied from (may be empty).
    const QString& copiedFromCanvas() const { return copiedFromCanvas_; }

private:
    QString copiedFromCanvas_;
    const PMPathGroupCopyArchiveScope* outer_;
};
