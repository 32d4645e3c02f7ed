// The pasteboard's bookkeeping: declared types, their data, the change count, and the boards
// of the process by name.
#include "platform/ns/Pasteboard.h"

#include <mutex>

namespace ns {

namespace {

// The mutex covers the two members below, not the contents of the boards, which are read and
// changed without it.
struct PasteboardRegistry {
    std::mutex mutex;
    std::shared_ptr<Pasteboard> general;
    std::map<QString, std::shared_ptr<Pasteboard>> named;
};

PasteboardRegistry& pasteboardRegistry() {
    static PasteboardRegistry registry;
    return registry;
}

} // namespace

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() {
    PasteboardRegistry& r = pasteboardRegistry();
    std::lock_guard lock(r.mutex);
    if (!r.general)
        r.general = std::make_shared<Pasteboard>(NSGeneralPboard);
    return r.general;
}

void Pasteboard::setGeneralPasteboard(std::shared_ptr<Pasteboard> board) {
    PasteboardRegistry& r = pasteboardRegistry();
    std::lock_guard lock(r.mutex);
    r.general = std::move(board);
}

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithName(const QString& name) {
    // Handed over before the lock is taken: generalPasteboard() locks the same mutex, which is not
    // recursive, so calling it further down would deadlock.
    if (name == NSGeneralPboard)
        return generalPasteboard();
    PasteboardRegistry& r = pasteboardRegistry();
    std::lock_guard lock(r.mutex);
    // The reference is to the map's own slot, which a new name creates empty, so filling it below
    // also registers the board.
    std::shared_ptr<Pasteboard>& board = r.named[name];
    if (!board)
        board = std::make_shared<Pasteboard>(name);
    return board;
}

std::int64_t Pasteboard::declareTypes(const QStringList& types) {
    Contents fresh;
    // The first appearance of a type fixes its place: {A, B, A} is listed as A, B.
    for (const QString& type : types)
        if (!fresh.types.contains(type))
            fresh.types.append(type);
    // The whole contents are replaced, so data of the earlier declaration cannot show up under a
    // type declared again. The count moves before the hook runs, so an override sees the new one.
    contents_ = std::move(fresh);
    ++changeCount_;
    contentsDidChange();
    return changeCount_;
}

// Data already set stay, and the change count is answered without being raised.
std::int64_t Pasteboard::addTypes(const QStringList& types) {
    for (const QString& type : types)
        if (!contents_.types.contains(type))
            contents_.types.append(type);
    contentsDidChange();
    return changeCount_;
}

bool Pasteboard::setDataForType(const QByteArray& data, const QString& type) {
    if (!contents_.types.contains(type))
        return false;
    contents_.data[type] = data;
    contentsDidChange();
    return true;
}

bool Pasteboard::setStringForType(const QString& string, const QString& type) {
    return setDataForType(string.toUtf8(), type);
}

std::optional<QByteArray> Pasteboard::storedData(const QString& type) const {
    if (!contents_.types.contains(type))
        return std::nullopt;
    auto it = contents_.data.find(type);
    if (it == contents_.data.end())
        return std::nullopt;
    return it->second;
}

void Pasteboard::externalChange() {
    contents_ = {};
    // contentsDidChange() is not called, since the change did not come from the own contents.
    ++changeCount_;
}

std::optional<QByteArray> Pasteboard::dataForType(const QString& type) const { return storedData(type); }

std::optional<QString> Pasteboard::stringForType(const QString& type) const {
    std::optional<QByteArray> data = dataForType(type);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

QStringList Pasteboard::types() const { return storedTypes(); }

std::optional<QString> Pasteboard::availableTypeFromArray(const QStringList& types) const {
    const QStringList declared = storedTypes();
    // The caller's order decides, not the board's: asked for {B, A} with A and B declared, the
    // answer is B.
    for (const QString& type : types)
        if (declared.contains(type))
            return type;
    return std::nullopt;
}

std::int64_t Pasteboard::changeCount() const { return changeCount_; }

} // namespace ns
