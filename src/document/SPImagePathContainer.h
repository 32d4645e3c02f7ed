#pragma once
// A keyed-archivable list that maps key paths to image file paths ("cells"), with a weak owner.
#include "platform/ns/Object.h"

#include <QString>

#include <memory>
#include <vector>

class SPImagePathCell : public ns::Object {
    NS_DECLARE_CLASS(SPImagePathCell)
public:
    SPImagePathCell() = default;
    static std::shared_ptr<SPImagePathCell> cellWithImagePath(const QString& imagePath, const QString& keypath);

    const QString& imagePath() const { return imagePath_; }
    void setImagePath(const QString& v) { setProperty(imagePath_, v, QStringLiteral("imagePath")); }
    const QString& keypath() const { return keypath_; }
    void setKeypath(const QString& v) { setProperty(keypath_, v, QStringLiteral("keypath")); }

private:
    QString imagePath_;
    QString keypath_;
};

class SPImagePathContainer : public ns::Object {
    NS_DECLARE_CLASS(SPImagePathContainer)
public:
    using Cells = std::vector<std::shared_ptr<SPImagePathCell>>;
    SPImagePathContainer() = default;
    static std::shared_ptr<SPImagePathContainer> initWithOwner(const std::shared_ptr<ns::Object>& owner);

    std::shared_ptr<ns::Object> owner() const { return owner_.lock(); }
    // Archived under "cells"; an archive whose list holds anything but cells is refused.
    const Cells& cells() const { return cells_; }
    void setCells(const Cells& v) { setProperty(cells_, v, QStringLiteral("cells")); }
    // The first cell with that key path, or none.
    std::shared_ptr<SPImagePathCell> cellWithKeypath(const QString& keypath) const;
    // Sets the image path of the key path's cell, or appends a new cell.
    void setupCellWithKeypath(const QString& keypath, const QString& imagePath);

private:
    std::weak_ptr<ns::Object> owner_;
    Cells cells_;
};
