#pragma once
// ZVHeldLayerMoves: while the canvas drags layers, the layers they hold ride along with the
// live layers of the moved ones, drawn inside them. Their models then need not follow at every
// step of the drag: each moved layer adds up how far it went, and the layers it holds move that
// far once, when the drag finishes (a drag of layers holding thousands of others rewrote all
// their points at every step). What they end with is what one move by the whole distance
// gives, as Redo does.
//
// Only a moved layer whose held layers are all drawn inside its own live layer (sublayers at
// any depth, or masks of one) defers; one holding or held by another moved layer does not.
#include "platform/cg/Geometry.h"

#include <memory>
#include <vector>

class PMPathGroup;
class ZVPathGroup;

class ZVHeldLayerMoves {
public:
    explicit ZVHeldLayerMoves(const std::vector<std::shared_ptr<PMPathGroup>>& moving);
    // Finishes, if the owner did not.
    ~ZVHeldLayerMoves();
    ZVHeldLayerMoves(const ZVHeldLayerMoves&) = delete;
    ZVHeldLayerMoves& operator=(const ZVHeldLayerMoves&) = delete;

    // Moves the held layers by what their holders moved meanwhile; nothing is deferred after.
    void finish();
    // How many of the moved layers defer their held layers' moves.
    std::size_t deferringCount() const { return deferring_.size(); }

    // Whether the held layers of `layer` wait for the end of a drag; if they do, `d` is added
    // to how far they will move then.
    static bool defer(const ZVPathGroup& layer, cg::Point d);
    static bool isDeferring(const ZVPathGroup& layer);

private:
    std::vector<std::shared_ptr<ZVPathGroup>> deferring_;
};
