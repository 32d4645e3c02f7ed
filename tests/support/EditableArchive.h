#pragma once
// A keyed archive this program wrote, opened for editing the way a damaged or hostile file
// would be: its object table, layers found by their stored names, their children and the root
// list rewired. For the tests of repaired trees (documents and pastes).
#include "platform/ns/PropertyList.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class EditableArchive {
public:
    explicit EditableArchive(const QByteArray& data) : top_(ns::PropertyList::read(data).toDictionary()) {
        objects_ = top_.at(QStringLiteral("$objects")).toArray();
    }
    std::uint64_t layer(const QString& name) const {
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            if (objects_[i].kind() != ns::ValueKind::Dictionary)
                continue;
            const ns::Dictionary& d = objects_[i].toDictionary();
            auto it = d.find(QStringLiteral("PMPathNameKey"));
            if (it == d.end())
                continue;
            QString stored = it->second.toString();
            if (auto uid = ns::PropertyList::uidValue(it->second))
                stored = objects_[*uid].toString();
            if (stored == name)
                return i;
        }
        ADD_FAILURE() << "no layer " << name.toStdString();
        return 0;
    }
    void set(std::uint64_t uid, const QString& key, ns::Value value) {
        ns::Dictionary d = objects_[uid].toDictionary();
        d[key] = std::move(value);
        objects_[uid] = ns::Value(std::move(d));
    }
    void setChildren(const QString& parent, const std::vector<QString>& children) {
        set(layer(parent), QStringLiteral("PMPathChildrenKey"), refs(children));
    }
    void setRoots(const std::vector<QString>& roots) { set(rootList(), QStringLiteral("NS.objects"), refs(roots)); }
    void setRootUids(const std::vector<std::uint64_t>& uids) {
        ns::Array list;
        list.reserve(uids.size());
        for (std::uint64_t u : uids)
            list.push_back(ns::PropertyList::uid(u));
        set(rootList(), QStringLiteral("NS.objects"), ns::Value(std::move(list)));
    }
    // Every string object equal to `from` becomes `to`.
    void replaceString(const QString& from, const QString& to) {
        for (ns::Value& v : objects_)
            if (v.kind() == ns::ValueKind::String && v.toString() == from)
                v = ns::Value(to);
    }
    // A new string object; its UID.
    std::uint64_t addString(const QString& s) {
        objects_.push_back(ns::Value(s));
        return objects_.size() - 1;
    }
    // A new data object; its UID.
    std::uint64_t addData(const QByteArray& data) {
        objects_.push_back(ns::Value(data));
        return objects_.size() - 1;
    }
    QByteArray bytes() {
        top_[QStringLiteral("$objects")] = ns::Value(objects_);
        return ns::PropertyList::write(ns::Value(top_));
    }

private:
    std::uint64_t rootList() const {
        const ns::Value root = top_.at(QStringLiteral("$top")).toDictionary().at(QStringLiteral("root"));
        return *ns::PropertyList::uidValue(root);
    }
    ns::Value refs(const std::vector<QString>& names) const {
        ns::Array list;
        for (const QString& n : names)
            list.push_back(ns::PropertyList::uid(layer(n)));
        return ns::Value(std::move(list));
    }

    ns::Dictionary top_;
    ns::Array objects_;
};
