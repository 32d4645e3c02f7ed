#pragma once
// The parts of building and fitting a scene layer's live layer that need only live layers:
// the tables from model enumerations to live-layer names (a value outside a table sets
// nothing), the default emitter cell, a shape layer's gradient fill, the inverted mask path,
// and fitting a live layer to a path given in canvas coordinates.
#include "platform/ca/EmitterCell.h"
#include "platform/ca/Transaction.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ca {
class Layer;
class ShapeLayer;
class GradientLayer;
class TextLayer;
} // namespace ca

// A Core Animation transaction with implicit actions disabled, for the scope's life.
class ZVActionsDisabled {
public:
    ZVActionsDisabled() {
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
    }
    ~ZVActionsDisabled() { ca::Transaction::commit(); }
    ZVActionsDisabled(const ZVActionsDisabled&) = delete;
    ZVActionsDisabled& operator=(const ZVActionsDisabled&) = delete;
};

// PMContentsGravity 0 … 11: center, top, bottom, left, right, top-left, top-right,
// bottom-left, bottom-right, resize, resize aspect, resize aspect fill.
std::optional<QString> gravityFromContentsGravity(std::int64_t gravity);
// 0 miter, 1 round, 2 bevel.
std::optional<QString> lineJoinFromStyle(std::uint64_t style);
// 0 butt, 1 round, 2 square.
std::optional<QString> lineCapFromStyle(std::uint64_t style);
// PMTextAlignment 0 left, 1 center, 2 right, 3 justified, 4 natural.
std::optional<QString> alignmentModeFromTextAlignment(std::int64_t alignment);
// PMTextTruncationMode 0 none, 1 start, 2 end, 3 middle.
std::optional<QString> truncationModeFromTextTruncation(std::int64_t mode);
// Plain text shows the font, size and colour of the text attributes ("NSFont", "NSColor");
// what the attributes lack stays as it is.
void applyPlainTextStyle(ca::TextLayer& text, const ns::Dictionary& attributes);

// The emitter cell a new emitter layer starts with: scale range 0.5, emission range π,
// lifetime 1, birth rate 100, velocity and its range 100, colour ranges 1, the application
// image "starEmit". `fresh` (a new layer rather than one read back without cells) also sets
// the linear minification filter and the key "imageName" = "starImage".
std::shared_ptr<ca::EmitterCell> makeDefaultEmitterCell(const QString& name, bool fresh);

// A shape layer's gradient fill: its fill becomes clear and even-odd, and a "gradient"
// sublayer masked by a "gradientMask" shape of the layer's path and fill rule carries the
// stops, covering the layer's bounds.
std::shared_ptr<ca::GradientLayer> installGradientFill(ca::ShapeLayer& shape, const std::vector<cg::Color>& colors,
                                                       const std::vector<double>& locations, cg::Point startPoint,
                                                       cg::Point endPoint);

// The path an inverted mask fills even-odd: a rectangle three times the parent's bounds (out
// by its width and its height on each side) followed by the mask's own path.
cg::BezierPath invertedMaskPath(const cg::Rect& parentBounds, const cg::BezierPath& maskPath);

// Fits a live layer to a path given in the coordinates of `canvasRoot` (null: the top of the
// live tree): bounds at the origin sized to the path, position at the anchor's place in the
// superlayer, and for shape layers (`setPath`) the path moved into the layer. Answers the
// fitted path, or nothing (and changes nothing) for an empty path, one without area in both
// directions, or one whose bounds are not finite. The caller's transaction decides about
// implicit actions.
std::optional<cg::BezierPath> fitLiveLayerToPath(ca::Layer& live, const cg::BezierPath& path, const ca::Layer* canvasRoot,
                                                 bool setPath);
