#pragma once
// What the document reader mends in a scene read from a file beyond what the archives mend
// themselves, each repair noted (see ns::DecodeRepairs) so that the window lists it:
//
// - layers that share one unique identifier: every layer after the first gets one of its
//   own, and where the animations hold a timeline for each of them (two "position"
//   timelines of one identifier) the later ones follow their layers, so nothing is dropped
//   and no timeline moves a layer it was not made for;
// - timelines whose layer is not in the file: left out;
// - texts that become names in generated code (layer names, animation titles, the generated
//   class name, keyframe names, layer image names, the names of named colours and gradients)
//   longer than kMaxNameLength: shortened.
#include <QString>

#include <memory>
#include <vector>

class PMPathGroup;
class ZVCodeGeneratorOptions;
class ZVDocumentOptions;

namespace zv {

// The longest name a layer, an animation or a generated class may have.
constexpr int kMaxNameLength = 1024;

// `roots` is one tree (PMPathGroup::makeTree). `identifiersKept`: the layers keep the
// identifiers the file stored (a current file; an older one's layers get new identifiers and
// its timelines are found otherwise).
void repairReadScene(const std::vector<std::shared_ptr<PMPathGroup>>& roots, ZVDocumentOptions* options,
                     ZVCodeGeneratorOptions* codeOptions, QString* className, bool identifiersKept);

// `text` cut to kMaxNameLength characters (never inside a surrogate pair).
QString shortenedName(const QString& text);

} // namespace zv
