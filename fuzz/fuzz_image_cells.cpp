// Fuzzes the archived image-path cells with archives built from the fuzzer's bytes: containers
// whose "cells" list holds cells shared many times over, lists shared by several containers,
// long lists, cells whose paths are text inline or by reference, numbers, lists or other
// objects, lists that hold strings, numbers, containers (their own among them: a cycle) or
// references out of range. What decodes must be a list of cells with text in both fields;
// archived again it must decode to the same cells, and it must take a new cell.
#include "FuzzApp.h"
#include "FuzzBytes.h"

#include "document/SPImagePathContainer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "support/HandMadeArchive.h"

#include <vector>

namespace {

using fuzzapp::require;
using fuzzbytes::Bytes;
using handmade::Archive;

constexpr std::uint32_t kMaxEntries = 2000;
constexpr std::uint32_t kMaxElements = 4000;

class Generator {
public:
    explicit Generator(Bytes& in) : in_(in) {}

    QByteArray archive() {
        const std::uint32_t entries = in_.below(kMaxEntries);
        for (std::uint32_t i = 0; i < entries && !in_.empty(); ++i)
            entry();
        const std::uint64_t root = containers_.empty() ? container() : containers_.back();
        return a_.bytes(root, in_.byte() < 32 ? ns::PropertyListFormat::Xml : ns::PropertyListFormat::Binary);
    }

private:
    // One of `made`, mostly recent; now and then out of range, the entry being made, or $null.
    std::uint64_t pick(const std::vector<std::uint64_t>& made) {
        switch (in_.byte()) {
        case 0: return a_.size() + in_.below(4);
        case 1: return 0;
        case 2: return a_.size();
        default: break;
        }
        if (made.empty())
            return a_.string(in_.text(8));
        return made[made.size() - 1 - in_.below(std::uint32_t(std::min<std::size_t>(made.size(), 64)))];
    }
    // A cell's field: text inline or by reference (shared), or something that is not text.
    Archive::Ref field() {
        switch (in_.below(8)) {
        case 0: return a_.integer(std::int64_t(in_.u64()));
        case 1: return a_.uid(pick(lists_));
        case 2: return a_.uid(pick(cells_));
        case 3: return a_.uid(pick(strings_));
        case 4: return a_.real(in_.oddNumber());
        default: return in_.byte() & 1 ? a_.text(in_.text(12)) : a_.uid(a_.string(in_.text(12)));
        }
    }
    std::uint64_t cell() {
        Archive::Fields fields;
        if (in_.byte() < 240)
            fields.push_back({QStringLiteral("imagePath"), field()});
        if (in_.byte() < 240)
            fields.push_back({QStringLiteral("keypath"), field()});
        return a_.object(QStringLiteral("SPImagePathCell"), fields);
    }
    // A list of cells, one of them many times over now and then, with a stranger or two.
    std::uint64_t list() {
        const std::uint32_t n = in_.below(kMaxElements + 1);
        const bool repeat = in_.byte() < 96;
        const std::uint64_t first = pick(cells_);
        std::vector<std::uint64_t> uids;
        uids.reserve(n);
        for (std::uint32_t i = 0; i < n && !in_.empty(); ++i) {
            const std::uint8_t how = in_.byte();
            uids.push_back(repeat && how < 250 ? first
                           : how < 240         ? pick(cells_)
                           : how < 246         ? pick(strings_)
                                               : pick(containers_));
        }
        return a_.collection(in_.byte() & 1 ? QStringLiteral("NSArray") : QStringLiteral("NSMutableArray"), uids);
    }
    std::uint64_t container() {
        Archive::Fields fields;
        switch (in_.below(6)) {
        case 0: break;  // no list
        case 1: fields.push_back({QStringLiteral("cells"), field()}); break;
        default: fields.push_back({QStringLiteral("cells"), a_.uid(pick(lists_))}); break;
        }
        return a_.object(QStringLiteral("SPImagePathContainer"), fields);
    }
    void entry() {
        switch (in_.below(6)) {
        case 0: strings_.push_back(a_.string(in_.text(16))); break;
        case 1:
        case 2: cells_.push_back(cell()); break;
        case 3: lists_.push_back(list()); break;
        default: containers_.push_back(container()); break;
        }
    }

    Bytes& in_;
    Archive a_;
    std::vector<std::uint64_t> strings_, cells_, lists_, containers_;
};

std::vector<QString> keypathsOf(const SPImagePathContainer& c) {
    std::vector<QString> out;
    for (const auto& cell : c.cells()) {
        require(cell != nullptr, "every entry a cell");
        out.push_back(cell->keypath());
    }
    return out;
}

} // namespace

FUZZAPP_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const QByteArray archive = Generator(in).archive();
    ns::Error error;
    const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(archive, &error);
    const auto container = root.toObjectOf<SPImagePathContainer>();
    if (!container) {
        require(!root.isNil() || error.isSet(), "a refusal says why");
        return 0;
    }
    const std::vector<QString> keypaths = keypathsOf(*container);
    const QByteArray again = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(container));
    const auto reread = ns::KeyedUnarchiver::unarchivedValueWithData(again).toObjectOf<SPImagePathContainer>();
    require(reread != nullptr, "what decoded archives and decodes again");
    require(keypathsOf(*reread) == keypaths, "the same cells read back");
    for (std::size_t i = 0; i < keypaths.size(); ++i)
        require(reread->cells()[i]->imagePath() == container->cells()[i]->imagePath(), "the same paths read back");
    const QString added = QStringLiteral("added");
    reread->setupCellWithKeypath(added, QStringLiteral("/p.png"));
    require(reread->cellWithKeypath(added) && reread->cellWithKeypath(added)->imagePath() == QStringLiteral("/p.png"),
            "a new cell is found");
    return 0;
}
