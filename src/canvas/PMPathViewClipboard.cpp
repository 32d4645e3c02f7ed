// PMPathView: cut, copy, paste, duplicate and delete, the style memory, and the selection
// commands.
//
// Formats on the pasteboard: "Kelvane pasteboard type" holds the keyed archive of copies of
// the selected layers, plain text their generated code. Only types that carry data are
// declared, so a paste never picks a type that turns out empty. Layers read back from the
// pasteboard are untrusted: their data is size-capped and decoded by the hardened decoder,
// and what does not decode is reported and inserts nothing.
#include "canvas/PMPathView.h"

#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/ColorHexString.h"
#include "foundation/WarningAlert.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "pathmodel/PMPathGroupCopyArchive.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/Pasteboard.h"
#include "canvas/PMUndoRegistrationOff.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UndoScopes.h"

#include <algorithm>
#include <new>

std::shared_ptr<ns::Pasteboard> PMPathView::pasteboard() const {
    return pasteboard_ ? pasteboard_ : ns::Pasteboard::generalPasteboard();
}

// ---- Delete ----

void PMPathView::delete_() {
    ns::UndoActionNameScope step(undoManager_, QStringLiteral("Delete Point"));
    if (isAddingLineOrCurve_) {
        removeLastLinePoint();
        return;
    }
    step.setName(QStringLiteral("Remove Gradient Stop"));
    const IndexPaths paths = selectedIndexPaths();
    std::shared_ptr<PMPathGroup> edited = currentPathContainerToModifyGradient();
    if (isModifyingGradientPoint_ && selectedGradientLocationIndex_ != kNoIndex && edited && paths.size() == 1 &&
        pathContainerOfIndexPath(paths.front()) == edited) {
        // The stop before the removed one is selected next, so a second Delete goes on from
        // there and the selection never names a stop that is gone.
        if (edited->removeGradientLocationAtIndex(selectedGradientLocationIndex_))
            selectedGradientLocationIndex_ -= 1;
        setNeedsDisplay(true);
        return;
    }
    step.setName(QStringLiteral("Delete Points"));
    if (vertexMode_) {
        deleteSelectedVertices();
        return;
    }
    if (paths.empty())
        return;
    const std::shared_ptr<PMPathGroup> single = paths.size() == 1 ? pathContainerOfIndexPath(paths.front()) : nullptr;
    const QString name = single ? single->storedName() : QString();
    removeItemAtIndexPaths(paths);
    clearSelectionIndexPaths();
    clearOverlayPaths();
    codeRefreshAfterEdit(false, false);
    undoManager_->setActionName(single ? QStringLiteral("Delete '%1'").arg(name) : QStringLiteral("Delete Layers"));
    setNeedsDisplay(true);
}

// ---- Copy and cut ----

void PMPathView::copy_() {
    std::shared_ptr<ns::Pasteboard> board = pasteboard();
    if (vertexMode_) {
        // A selected point goes out as code; copying never changes the scene.
        std::shared_ptr<PMBezierElement> element = selectedBezierElement();
        if (!element || pathContainers_.empty())
            return;
        // The point the user picked: an end point or one of a curve's handles. An index the
        // element no longer has (its kind changed since) falls back to its end point.
        const std::int64_t picked = element->selectedControlPointIndex();
        cg::Point p = picked >= 0 && std::uint64_t(picked) < element->numberOfControlPoints()
                          ? element->controlPointAtIndex(std::size_t(picked))
                          : element->mainControlPoint();
        p.y = pathContainers_.front()->flipYPositionIfIsCodeTypeUI(p.y);
        board->declareTypes({ns::Pasteboard::NSStringPboardType});
        board->setStringForType(QString::asprintf("CGPointMake(%.3f, %.3f)", p.x, p.y), ns::Pasteboard::NSStringPboardType);
        return;
    }
    const GroupList selected = selectedPathContainers();
    if (selected.empty())
        return;
    // Copying is no edit: whatever archiving or the code settings would register is dropped.
    QByteArray archive;
    QString code;
    {
        PMUndoRegistrationOff off(*undoManager_);
        // The selected layers written as their copies would be (new identifiers, the
        // originals' as previous ones): the same bytes as archiving copies, without making
        // each copy through an archive of its own first.
        const std::vector<std::shared_ptr<PMPathContainer>> originals(selected.begin(), selected.end());
        {
            PMPathGroupCopyArchiveScope asCopies(uniqueId());
            archive = PMPathContainer::pasteboardDataWithPathContainers(originals);
        }
        code = codeTextForCopiedPathContainers(selected);
    }
    QStringList types;
    if (!archive.isEmpty())
        types << kLayersPasteboardType;
    if (!code.isEmpty())
        types << ns::Pasteboard::NSStringPboardType;
    board->declareTypes(types);
    if (!archive.isEmpty())
        board->setDataForType(archive, kLayersPasteboardType);
    if (!code.isEmpty())
        board->setStringForType(code, ns::Pasteboard::NSStringPboardType);
    clipboardState_.pasteboardChangeCount = board->changeCount();
    clipboardState_.pasteCascadeNumber = 1;
    clipboardState_.pasteCascadeDelta = {0, 0};
}

void PMPathView::cut() {
    setVertexMode(false);
    setTransformMode(false);
    const IndexPaths paths = selectedIndexPaths();
    const GroupList layers = pathContainersAtIndexPaths(paths);
    if (layers.empty())
        return;
    IndexPaths found;
    for (const auto& layer : layers)
        if (std::optional<ns::IndexPath> p = layer->indexPath())
            found.push_back(*p);
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), layers, found] {
        if (auto canvas = weak.lock())
            canvas->insertItemsAtIndexPaths(layers, found);
    });
    {
        PMUndoRegistrationOff off(*undoManager_);
        copy_();
        removeItemAtIndexPaths(found);
    }
    clearSelectionIndexPaths();
    undoManager_->setActionName(QStringLiteral("Cut"));
    setNeedsDisplay(true);
}

// ---- Paste ----

void PMPathView::pasteAtMouseLocation() {
    clipboardState_.pasteAtMouseLocation = true;
    paste();
}

void PMPathView::paste() {
    addedShape_ = 1;
    struct EndOfPaste {
        PMPathView& canvas;
        ~EndOfPaste() {
            canvas.addedShape_ = 0;
            canvas.clipboardState_.pasteAtMouseLocation = false;
        }
    } end{*this};

    std::shared_ptr<ns::Pasteboard> board = pasteboard();
    const std::optional<QString> type = board->availableTypeFromArray(
        {kTremmelPasteboardType, kLayersPasteboardType, ns::Pasteboard::NSFilenamesPboardType, ns::Pasteboard::NSRTFPboardType});
    if (!type || (*type != kTremmelPasteboardType && *type != kLayersPasteboardType)) {
        updateDisplay();
        codeRefreshAfterEdit(false, false);
        return;
    }
    QString why;
    QStringList repaired;
    const std::optional<GroupList> layers = pathContainersFromPasteboardData(board->dataForType(*type), *type, &why, &repaired);
    if (!layers) {
        if (pasteErrorHandler_)
            pasteErrorHandler_(why);
        updateDisplay();
        return;
    }
    if (board->changeCount() != clipboardState_.pasteboardChangeCount) {
        clipboardState_.pasteboardChangeCount = board->changeCount();
        clipboardState_.pasteCascadeNumber = 0;
        clipboardState_.pasteCascadeDelta = {0, 0};
    }
    if (!layers->empty()) {
        if (!canNestPathContainers(*layers, nullptr))
            return;
        std::vector<std::shared_ptr<PMPathContainer>> containers(layers->begin(), layers->end());
        if (clipboardState_.pasteCascadeNumber >= 1) {
            if (clipboardState_.pasteAtMouseLocation) {
                const cg::Rect bounds = boundOfPathContainers(*layers);
                const cg::Point centre{cg::rectGetMidX(bounds), cg::rectGetMidY(bounds)};
                PMPathContainer::translatePathContainers(containers, {rightMouseLocation_.x - centre.x, rightMouseLocation_.y - centre.y});
                clipboardState_.pasteAtMouseLocation = false;
            } else {
                const double n = double(clipboardState_.pasteCascadeNumber);
                PMPathContainer::translatePathContainers(
                    containers, {clipboardState_.pasteCascadeDelta.x * n, clipboardState_.pasteCascadeDelta.y * n});
            }
        }
        ++clipboardState_.pasteCascadeNumber;
        clearSelectionIndexPaths();
        setupInitialStateForPathContainers(*layers);
        setupNumberedNameOfPathContainers(*layers);
        const std::function<void()> pasted = preparePastedPathContainers(*layers);
        addPathContainerss(*layers);
        selectPathContainers(*layers);
        undoManager_->setActionName(QStringLiteral("Paste"));
        if (pasted)
            pasted();
    }
    updateDisplay();
    codeRefreshAfterEdit(false, false);
    if (!repaired.isEmpty())
        showWarningText(pasteRepairedMessage(repaired));
}

QString PMPathView::pasteRepairedMessage(const QStringList& repairs) {
    return QStringLiteral("The shapes on the pasteboard were damaged and were repaired before pasting:\n%1")
        .arg(repairs.join(QLatin1Char('\n')));
}

std::optional<PMPathView::GroupList> PMPathView::pathContainersFromPasteboardData(const std::optional<QByteArray>& data,
                                                                               const QString& type, QString* why,
                                                                               QStringList* repaired) const {
    auto fail = [why](const QString& message) -> std::optional<GroupList> {
        if (why)
            *why = message;
        return std::nullopt;
    };
    if (!data || data->isEmpty())
        return fail(QStringLiteral("The pasteboard holds no shapes to paste."));
    if (data->size() > ns::Pasteboard::kMaxPasteboardDataSize)
        return fail(QStringLiteral("The shapes on the pasteboard are too large to paste."));
    try {
        // What the decoder and the tree check mend is collected here, as when a document opens.
        ns::DecodeRepairs repairs;
        ns::Error error;
        const auto containers = PMPathContainer::pathsWithPasteboardData(*data, &error);
        if (!containers)
            return fail(QStringLiteral("The shapes on the pasteboard cannot be pasted. %1").arg(error.description).trimmed());
        GroupList layers;
        for (const auto& container : *containers) {
            auto group = std::dynamic_pointer_cast<PMPathGroup>(container);
            if (!group)
                return fail(QStringLiteral("The pasteboard holds something that is not a shape."));
            layers.push_back(group);
        }
        // The tree an opened document gets: a layer named in several places (or inside itself)
        // is kept in its first place only. Done before converting, which copies what it is
        // given: a shared layer would otherwise be copied once per path to it.
        if (PMPathGroup::makeTree(layers).depth > PMPathGroup::kMaxTreeDepth)
            return fail(nestingTooDeepMessage());
        for (auto& group : layers) {
            // Shapes of the companion drawing program, and plain shapes, become scene layers.
            if (type == kTremmelPasteboardType || !std::dynamic_pointer_cast<ZVPathGroup>(group))
                group = ZVPathGroup::pathGroupFromPMPathGroup(*group);
            if (!group)
                return fail(QStringLiteral("The pasteboard holds something that is not a shape."));
        }
        if (repaired)
            for (const ns::DecodeRepairs::Entry& r : repairs.entries())
                repaired->append(r.count > 1 ? QStringLiteral("%1 (%2 times)").arg(r.what).arg(r.count) : r.what);
        return layers;
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("The shapes on the pasteboard are too large to paste."));
    }
}

void PMPathView::duplicate() {
    undoManager_->beginUndoGrouping();
    copy_();
    paste();
    // One step, named for what the user chose (the paste inside named it "Paste").
    undoManager_->setActionName(QStringLiteral("Duplicate"));
    undoManager_->endUndoGrouping();
}

// ---- Style memory ----

void PMPathView::copyStyle() {
    const IndexPaths paths = selectedIndexPaths();
    if (paths.size() != 1)
        return;
    if (std::shared_ptr<PMPathGroup> layer = pathContainerOfIndexPath(paths.front()))
        clipboardState_.lastCopyAttribute = layer->copyAttributes();
}

void PMPathView::pasteStyle() {
    if (!clipboardState_.lastCopyAttribute)
        return;
    for (const auto& layer : selectedPathContainers()) {
        if (layer->shapeType() == PMShapeTypeGroup)
            continue;
        layer->setAttributes(*clipboardState_.lastCopyAttribute);
        if (layer->shapeType() == PMShapeTypeText)
            layer->setBorderWidth(0);
    }
    setNeedsDisplay(true);
}

void PMPathView::copyPathLowerLeft() {
    const QString code = pathCodeWithLowerLeftOrigin(selectedPathContainers());
    std::shared_ptr<ns::Pasteboard> board = pasteboard();
    board->declareTypes({ns::Pasteboard::NSStringPboardType});
    board->setStringForType(code, ns::Pasteboard::NSStringPboardType);
}

// ---- Selection commands ----

void PMPathView::selectAll() { addToSelectedIndexPathForPathContainers(pathContainers_); }

void PMPathView::selectAllSublayers() {
    GroupList children;
    for (const auto& layer : selectedPathContainers())
        children.insert(children.end(), layer->children().begin(), layer->children().end());
    selectPathContainers(children);
}

// ---- Path from points ----

std::shared_ptr<PMPathGroup> PMPathView::createPathFromVertexes(const std::vector<VertexSelection>& vertexes) {
    std::vector<cg::BezierPath> paths;
    for (const VertexSelection& entry : vertexes) {
        if (entry.pathContainerIndex >= pathContainers_.size())
            continue;
        const auto elements = pathContainers_[entry.pathContainerIndex]->bezierElementsForControlPointAtIndexes(entry.vertexIndexes);
        cg::BezierPath path;
        bool first = true;
        for (const auto& element : elements) {
            if (!element)
                continue;
            if (first) {
                path.moveToPoint(element->mainControlPoint());
                first = false;
                continue;
            }
            switch (element->element()) {
            case PMBezierElementMove: path.moveToPoint(element->controlPointAtIndex(0)); break;
            case PMBezierElementLine: path.lineToPoint(element->controlPointAtIndex(0)); break;
            case PMBezierElementCurve:
                path.curveToPoint(element->controlPointAtIndex(2), element->controlPointAtIndex(0), element->controlPointAtIndex(1));
                break;
            case PMBezierElementClose: path.closePath(); break;
            default: break;
            }
        }
        if (!path.isEmpty())
            paths.push_back(std::move(path));
    }
    if (paths.empty())
        return nullptr;
    const std::optional<cg::BezierPath> joined = BezierPathExtensions::bezierPathByCombiningPaths(paths);
    if (!joined)
        return nullptr;
    const cg::BezierPath combined = BezierPathSubpaths::bezierPathByStrippingRedundantElements(*joined);
    std::shared_ptr<ZVPathGroup> layer = ZVPathGroup::pathWithBezierPath(combined, frame_);
    if (std::optional<cg::Color> grey = colorWithHexString(QStringLiteral("#545454")))
        layer->setBorderColor(*grey);
    layer->setBorderWidth(1.0);
    setupInitialStateForPathContainer(layer);
    return layer;
}

void PMPathView::createPathFromCurrentSelectedVertexes() {
    std::shared_ptr<PMPathGroup> layer = createPathFromVertexes(vertexesSelected_);
    if (!layer)
        return;
    setupNumberedNameOfPathContainer(layer);
    insertObjectInPathContainersAtIndex(layer, pathContainers_.size());
    setVertexMode(false);
    selectPathContainers({layer});
    setNeedsDisplay(true);
}
