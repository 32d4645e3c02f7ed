/*
 * Installs a shadow in a graphics context, the current one or a given one, and hashes its fields.
 */
#include "platform/cg/Shadow.h"

#include <functional>

#include "platform/cg/GraphicsContext.h"

namespace cg {

void Shadow::set() const {
    if (GraphicsContext* context = GraphicsContext::currentContext())
        set(*context);
}

void Shadow::set(GraphicsContext& context) const { context.setShadow(*this); }

std::size_t Shadow::hash() const {
    std::size_t h = color_.hash();
    // Negative zero equals zero, so both hash as 0.0.
    for (double v : {offset_.width, offset_.height, blurRadius_})
        h = h * 31 + std::hash<double>{}(v == 0 ? 0.0 : v);
    return h;
}

} // namespace cg
