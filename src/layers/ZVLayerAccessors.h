#pragma once
// Small readers of live layers that the layer model and the code writers share, so that key
// paths are not spelt at every call site.
//
// Transform components answer the layer's "transform" — for a replicator layer (and its
// subclasses) its "instanceTransform", the transform it applies to its instances — read by key
// path in single precision; rotations in radians.
#include "platform/ca/Layer.h"

#include <memory>
#include <vector>

double xScale(const ca::Layer& layer);
double yScale(const ca::Layer& layer);
double zScale(const ca::Layer& layer);
double xTranslation(const ca::Layer& layer);
double yTranslation(const ca::Layer& layer);
double zTranslation(const ca::Layer& layer);
double xRotation(const ca::Layer& layer);
double yRotation(const ca::Layer& layer);
double zRotation(const ca::Layer& layer);

// The first direct sublayer named "gradient" (a shape layer's gradient fill), or null.
std::shared_ptr<ca::Layer> gradientLayer(const ca::Layer& layer);
inline std::shared_ptr<ca::Layer> gradientlayer(const ca::Layer& layer) { return gradientLayer(layer); }
// Inserts `sublayer` at `index` of the layer's sublayers.
void quartzInsertSublayer(ca::Layer& layer, const std::shared_ptr<ca::Layer>& sublayer, std::size_t index);
// The sublayers named "idx" (the live layers of scene layers), in order; auxiliary sublayers
// such as "gradient" are left out.
std::vector<std::shared_ptr<ca::Layer>> canSortLayers(const ca::Layer& layer);

// Resumes a layer paused with speed 0 at a time offset: it runs on from that time.
void zvResumeLayer(ca::Layer& layer);
