#include "document/SPImagePathContainer.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

namespace {
const QString kCellsKey = QStringLiteral("cells");
const QString kImagePathKey = QStringLiteral("imagePath");
const QString kKeypathKey = QStringLiteral("keypath");
} // namespace

NS_DEFINE_CLASS(SPImagePathCell, ns::Object) {
    using T = SPImagePathCell;
    cls.property("imagePath", &T::imagePath, &T::setImagePath);
    cls.property("keypath", &T::keypath, &T::setKeypath);
}

std::shared_ptr<SPImagePathCell> SPImagePathCell::cellWithImagePath(const QString& imagePath, const QString& keypath) {
    auto cell = std::make_shared<SPImagePathCell>();
    cell->imagePath_ = imagePath;
    cell->keypath_ = keypath;
    return cell;
}

void SPImagePathCell::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeObject(ns::Value(imagePath_), kImagePathKey);
    coder.encodeObject(ns::Value(keypath_), kKeypathKey);
}

bool SPImagePathCell::initWithCoder(ns::KeyedUnarchiver& coder) {
    imagePath_ = coder.decodeObject(kImagePathKey).toString();
    keypath_ = coder.decodeObject(kKeypathKey).toString();
    return !coder.hasFailed();
}

NS_DEFINE_CLASS(SPImagePathContainer, ns::Object) {}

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
        cell->setImagePath(imagePath);
        return;
    }
    ChangeAnnouncement announce = announceChange(QStringLiteral("cells"));
    cells_.push_back(SPImagePathCell::cellWithImagePath(imagePath, keypath));
}

void SPImagePathContainer::encodeWithCoder(ns::KeyedArchiver& coder) const {
    ns::Array list;
    for (const auto& cell : cells_)
        list.push_back(ns::Value(cell));
    coder.encodeObject(ns::Value(list), kCellsKey);
}

bool SPImagePathContainer::initWithCoder(ns::KeyedUnarchiver& coder) {
    cells_.clear();
    const ns::Value list = coder.decodeObject(kCellsKey);
    if (list.kind() == ns::ValueKind::Array)
        for (const ns::Value& item : list.toArray())
            if (auto cell = item.toObjectOf<SPImagePathCell>())
                cells_.push_back(cell);
    return !coder.hasFailed();
}
