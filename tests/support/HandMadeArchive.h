#pragma once
// Keyed archives put together entry by entry, for inputs no archiver writes: shared chains,
// huge sets, objects that all refer to one container, inline strings. Property-list objects
// are written as they are made (children first) and "$objects" entries refer to them, so
// large inputs cost little to make. Header-only: the tests, the fuzz targets and the
// benchmarks use it.
#include "platform/ns/BinaryPropertyListWriter.h"
#include "platform/ns/PropertyList.h"

#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace handmade {

class Archive {
public:
    using Ref = ns::BinaryPropertyListWriter::Ref; // a property-list object already written
    using Fields = std::vector<std::pair<QString, Ref>>;

    Archive() { objects_.push_back(w_.addSharedString(QStringLiteral("$null"))); }

    // ---- Property-list objects (field values, entries) ----
    Ref uid(std::uint64_t uid) { return w_.addUid(uid); }
    Ref text(const QString& s) { return w_.addSharedString(s); }
    Ref integer(std::int64_t v) { return w_.addInteger(v); }
    Ref real(double v) { return w_.addReal(v); }
    Ref data(const QByteArray& v) { return w_.addData(v); }
    Ref list(const std::vector<Ref>& elements) { return w_.addArray(elements); }
    // A list of references to `uids` ("NS.objects", "NS.keys").
    Ref refs(const std::vector<std::uint64_t>& uids) {
        std::vector<Ref> elements;
        elements.reserve(uids.size());
        for (std::uint64_t u : uids)
            elements.push_back(uid(u));
        return list(elements);
    }

    // ---- Entries of "$objects"; each answers its UID ----
    std::uint64_t add(Ref entry) {
        objects_.push_back(entry);
        return objects_.size() - 1;
    }
    // The class description {"$classname", "$classes"}, added once per name.
    std::uint64_t cls(const QString& name) {
        auto it = classes_.find(name);
        if (it != classes_.end()) return it->second;
        const Ref chain = list({text(name), text(QStringLiteral("NSObject"))});
        const std::uint64_t u = add(w_.addDictionary(
            {text(QStringLiteral("$classname")), text(QStringLiteral("$classes"))}, {text(name), chain}));
        classes_.emplace(name, u);
        return u;
    }
    // An object of `className` with `fields` ("$class" first).
    std::uint64_t object(const QString& className, const Fields& fields) {
        std::vector<Ref> keys{text(QStringLiteral("$class"))}, values{uid(cls(className))};
        for (const auto& [key, value] : fields) {
            keys.push_back(text(key));
            values.push_back(value);
        }
        return add(w_.addDictionary(keys, values));
    }
    // An NSArray / NSSet / NSOrderedSet… whose "NS.objects" refers to `uids`.
    std::uint64_t collection(const QString& className, const std::vector<std::uint64_t>& uids) {
        return object(className, {{QStringLiteral("NS.objects"), refs(uids)}});
    }
    std::uint64_t string(const QString& s) { return add(text(s)); }
    std::uint64_t number(std::int64_t v) { return add(integer(v)); }

    std::size_t size() const { return objects_.size(); }

    // The archive with `root` as its root; the builder is spent afterwards.
    QByteArray bytes(std::uint64_t root, ns::PropertyListFormat format = ns::PropertyListFormat::Binary) {
        const Ref top = w_.addDictionary({text(QStringLiteral("root"))}, {uid(root)});
        const Ref archive =
            w_.addDictionary({text(QStringLiteral("$archiver")), text(QStringLiteral("$version")),
                              text(QStringLiteral("$top")), text(QStringLiteral("$objects"))},
                             {text(QStringLiteral("NSKeyedArchiver")), integer(100000), top, list(objects_)});
        QByteArray binary = w_.finish(archive);
        if (format == ns::PropertyListFormat::Binary) return binary;
        return ns::PropertyList::write(ns::PropertyList::read(binary), format);
    }

private:
    ns::BinaryPropertyListWriter w_;
    std::vector<Ref> objects_;
    std::map<QString, std::uint64_t> classes_;
};

} // namespace handmade
