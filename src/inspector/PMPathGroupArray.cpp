#include "inspector/PMPathGroupArray.h"

#include "canvas/PMPathView.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/ClassInfo.h"
#include "platform/ns/KeyValueCoding.h"
#include "platform/ns/UndoManager.h"

namespace {

const QString kWidthKey = QStringLiteral("width");
const QString kHeightKey = QStringLiteral("height");

template <class T>
void declareStored(ns::ClassBuilder<PMPathGroupArray>& cls, const char* name, T PMPathGroupArray::StoredValues::*member) {
    const QString key = QString::fromLatin1(name);
    cls.boxed(
        key, std::is_same_v<T, bool> ? ns::ValueKind::Bool : ns::ValueKind::Double,
        [member](const PMPathGroupArray& a) { return ns::Value(a.storedValues().*member); },
        [member, key](PMPathGroupArray& a, const ns::Value& v) {
            auto announce = a.announceChange(key);
            const_cast<PMPathGroupArray::StoredValues&>(a.storedValues()).*member =
                std::is_same_v<T, bool> ? T(v.toBool()) : T(v.toDouble());
        });
}

} // namespace

NS_DEFINE_CLASS(PMPathGroupArray, ZVPathGroup) {
    using S = PMPathGroupArray::StoredValues;
    // Never archived: no archive may make one.
    cls.abstract();
    declareStored(cls, "width", &S::width);
    declareStored(cls, "height", &S::height);
    declareStored(cls, "xPos", &S::xPos);
    declareStored(cls, "yPos", &S::yPos);
    declareStored(cls, "yPosInvertIfIOS", &S::yPosInvertIfIOS);
    declareStored(cls, "currentShadowBlurRadius", &S::currentShadowBlurRadius);
    declareStored(cls, "currentShadowXOffset", &S::currentShadowXOffset);
    declareStored(cls, "currentShadowYOffset", &S::currentShadowYOffset);
    declareStored(cls, "currentShadowOpacity", &S::currentShadowOpacity);
    declareStored(cls, "innerShadowEnabled", &S::innerShadowEnabled);
    declareStored(cls, "outerShadowEnabled", &S::outerShadowEnabled);
    declareStored(cls, "currentShadowEnabled", &S::currentShadowEnabled);
    cls.boxed(
        "name", ns::ValueKind::String, [](const PMPathGroupArray& a) { return ns::Value(a.proxyName_); },
        [](PMPathGroupArray& a, const ns::Value& v) {
            auto announce = a.announceChange(QStringLiteral("name"));
            a.proxyName_ = v.toString();
        });
}

PMPathGroupArray::PMPathGroupArray() = default;
PMPathGroupArray::~PMPathGroupArray() = default;

void PMPathGroupArray::setPathGroups(Layers layers) {
    pathGroups_ = std::move(layers);
    sharedReads_.clear();
}

void PMPathGroupArray::endSharedReads() {
    if (sharedReadDepth_ > 0 && --sharedReadDepth_ == 0)
        sharedReads_.clear();
}

const QStringList& PMPathGroupArray::notArray() {
    static const QStringList keys{QStringLiteral("name")};
    return keys;
}

bool PMPathGroupArray::concernsProxyOnly(const QString& key) {
    for (const QString& k : notArray())
        if (key.contains(k))
            return true;
    return false;
}

void PMPathGroupArray::storeOwnValue(const ns::Value& value, const QString& key) {
    // The proxy's copy is for its own observers only: an undo step or a change report for an
    // object outside the tree would be an invisible, meaningless step in the user's history.
    std::shared_ptr<ns::UndoManager> undo = undoManager();
    std::shared_ptr<PMPathContainerDelegate> reportTo = delegate();
    if (undo)
        undo->disableUndoRegistration();
    setDelegate(nullptr);
    ZVPathGroup::setValueForKey(value, key);
    setDelegate(reportTo);
    if (undo)
        undo->enableUndoRegistration();
}

void PMPathGroupArray::setValueForKey(const ns::Value& value, const QString& key) {
    // The layers change: what was read of them no longer holds.
    sharedReads_.clear();
    // One announcement of the proxy's key, after the layers took the value: what observers
    // then read through the proxy is the new common value.
    auto announce = announceChange(key);
    storeOwnValue(value, key);
    if (concernsProxyOnly(key))
        return;
    std::shared_ptr<ns::UndoManager> undo = undoManager();
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    if (undo)
        undo->beginUndoGrouping();
    // The list may change while the layers answer (a write can change the selection).
    const Layers layers = pathGroups_;
    // Each layer's change would have its canvas refit the selection frame around all the
    // selected layers: the canvas refits once, after the last.
    std::shared_ptr<PMPathView> canvas =
        layers.empty() ? nullptr : std::dynamic_pointer_cast<PMPathView>(layers.front()->delegate());
    if (canvas)
        canvas->beginDeferringSelectionBounds();
    for (const std::shared_ptr<ZVPathGroup>& layer : layers)
        layer->setValueForKey(value, key);
    if (canvas)
        canvas->endDeferringSelectionBounds();
    if (undo)
        undo->endUndoGrouping();
    ca::Transaction::commit();
}

ns::Value PMPathGroupArray::commonValueForKey(const QString& key) const {
    if (concernsProxyOnly(key))
        return valueForKey(key);
    // Without layers the proxy answers for itself: it then stands for nothing but its own
    // values (the inspector never shows it so; it drops the proxy below two layers).
    if (pathGroups_.empty())
        return valueForKey(key);
    if (sharedReadDepth_ > 0) {
        if (auto known = sharedReads_.find(key); known != sharedReads_.end())
            return known->second;
        if ((key == kWidthKey || key == kHeightKey) && readCommonSize())
            return sharedReads_.at(key);
    }
    ns::Value common = readCommonValue(key);
    if (sharedReadDepth_ > 0)
        sharedReads_.insert_or_assign(key, common);
    return common;
}

ns::Value PMPathGroupArray::readCommonValue(const QString& key) const {
    // The key's property is looked up once per class rather than once per layer: a selection
    // of thousands of layers is mostly of one class.
    const ns::ClassInfo* lastClass = nullptr;
    const ns::PropertyInfo* property = nullptr;
    auto read = [&](const ZVPathGroup& layer) {
        const ns::ClassInfo& info = layer.classInfo();
        if (&info != lastClass) {
            lastClass = &info;
            property = info.property(key);
        }
        return property ? property->get(layer) : layer.valueForKey(key);
    };
    ns::Value first = read(*pathGroups_.front());
    if (first.isNil())
        first = ns::Value::null();
    for (std::size_t i = 1; i < pathGroups_.size(); ++i) {
        ns::Value v = read(*pathGroups_[i]);
        if (v.isNil())
            v = ns::Value::null();
        if (!(v == first))
            return {};
    }
    if (first.isNull())
        return valueForKey(key);
    return first;
}

bool PMPathGroupArray::readCommonSize() const {
    static const ns::PropertyInfo* const widthProperty = ZVPathGroup::staticClassInfo().property(kWidthKey);
    static const ns::PropertyInfo* const heightProperty = ZVPathGroup::staticClassInfo().property(kHeightKey);
    const ns::ClassInfo* lastClass = nullptr;
    for (const std::shared_ptr<ZVPathGroup>& layer : pathGroups_) {
        const ns::ClassInfo& info = layer->classInfo();
        if (&info == lastClass)
            continue;
        lastClass = &info;
        if (info.property(kWidthKey) != widthProperty || info.property(kHeightKey) != heightProperty)
            return false;
    }
    // Compared as the values the properties box, so that a difference (or a NaN) shows mixed
    // exactly as a read of either key alone would.
    const cg::Size first = pathGroups_.front()->unrotatedSize();
    const ns::Value firstWidth(first.width), firstHeight(first.height);
    bool sameWidth = true, sameHeight = true;
    for (std::size_t i = 1; i < pathGroups_.size() && (sameWidth || sameHeight); ++i) {
        const cg::Size size = pathGroups_[i]->unrotatedSize();
        sameWidth = sameWidth && ns::Value(size.width) == firstWidth;
        sameHeight = sameHeight && ns::Value(size.height) == firstHeight;
    }
    sharedReads_.insert_or_assign(kWidthKey, sameWidth ? firstWidth : ns::Value());
    sharedReads_.insert_or_assign(kHeightKey, sameHeight ? firstHeight : ns::Value());
    return true;
}

ns::Value PMPathGroupArray::valueForKeyPath(const QString& keyPath) const {
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0)
        return commonValueForKey(keyPath);
    return ns::valueForKeyPath(commonValueForKey(keyPath.left(dot)), keyPath.mid(dot + 1));
}

void PMPathGroupArray::setValueForKeyPath(const ns::Value& value, const QString& keyPath) {
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    // Through the object the layers share at the first key; nothing when they differ.
    const ns::Value shared = commonValueForKey(keyPath.left(dot));
    sharedReads_.clear();
    ns::setValueForKeyPath(shared, value, keyPath.mid(dot + 1));
}

cg::BezierPath PMPathGroupArray::bezierPath() const {
    cg::BezierPath path;
    for (const auto& layer : pathGroups_)
        path.appendBezierPath(layer->bezierPath());
    return path;
}

cg::Rect PMPathGroupArray::bezierPathBounds() const {
    if (pathGroups_.empty())
        return cg::Rect{};
    cg::Rect bounds = pathGroups_.front()->bezierPathBounds();
    for (std::size_t i = 1; i < pathGroups_.size(); ++i)
        bounds = cg::rectUnion(bounds, pathGroups_[i]->bezierPathBounds());
    return bounds;
}

void PMPathGroupArray::addPositionDisplacement(cg::Point d) {
    sharedReads_.clear();
    const Layers layers = pathGroups_;
    for (const auto& layer : layers)
        layer->addPositionDisplacement(d);
}

void PMPathGroupArray::setFontFamilyName(const QString& family, const QString& type) {
    sharedReads_.clear();
    const Layers layers = pathGroups_;
    for (const auto& layer : layers)
        layer->setFontFamilyName(family, type);
}
