/*
 * Stores image file paths by key path as a list of small archivable cells, searched linearly.
 * Setting a path goes through the lookup first, so it either changes the cell found or appends
 * one.
 */
#include "document/SPImagePathContainer.h"

NS_DEFINE_CLASS(SPImagePathCell, ns::Object) {
    using T = SPImagePathCell;
    cls.property("imagePath", &T::imagePath, &T::setImagePath).archive("imagePath", ns::Coder::Object);
    cls.property("keypath", &T::keypath, &T::setKeypath).archive("keypath", ns::Coder::Object);
}

std::shared_ptr<SPImagePathCell> SPImagePathCell::cellWithImagePath(const QString& imagePath, const QString& keypath) {
    auto cell = std::make_shared<SPImagePathCell>();
    // Written straight to the fields, not through the setters, as the cell is still being built.
    cell->imagePath_ = imagePath;
    cell->keypath_ = keypath;
    return cell;
}

// The owner is a weak back reference, not part of what is archived or copied.
NS_DEFINE_CLASS(SPImagePathContainer, ns::Object) {
    using T = SPImagePathContainer;
    cls.property("cells", &T::cells, &T::setCells).archive("cells", ns::Coder::Object);
}

std::shared_ptr<SPImagePathContainer> SPImagePathContainer::initWithOwner(const std::shared_ptr<ns::Object>& owner) {
    auto container = std::make_shared<SPImagePathContainer>();
    container->owner_ = owner;
    return container;
}

std::shared_ptr<SPImagePathCell> SPImagePathContainer::cellWithKeypath(const QString& keypath) const {
    for (const auto& cell : cells_)
        if (cell->keypath() == keypath)
            return cell;
    return nullptr;
}

void SPImagePathContainer::setupCellWithKeypath(const QString& keypath, const QString& imagePath) {
    if (auto cell = cellWithKeypath(keypath)) {
        // Only the cell's own "imagePath" setter runs here; the list keeps its length, so "cells"
        // is not announced.
        cell->setImagePath(imagePath);
        return;
    }
    // The append bypasses setCells, so the change is announced by hand; the local lives until
    // after the push_back.
    ChangeAnnouncement announce = announceChange(QStringLiteral("cells"));
    // The argument order is reversed here: image path first, and both are QString, so a swap would
    // still compile.
    cells_.push_back(SPImagePathCell::cellWithImagePath(imagePath, keypath));
}
