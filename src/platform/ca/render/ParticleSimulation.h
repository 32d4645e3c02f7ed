#pragma once
// Deterministic particle simulation for emitter layers.
//
// The state at a time is computed in closed form, never by stepping: particle k of a cell is
// born at k / birthRate of the cell's own time, its random draws come from a hash of (seed,
// cell path, k), and its position, scale, spin and colour follow from its age. The same seed
// and time therefore give the same particles whatever frames were drawn before, in any order
// or on any thread.
//
// Each cell has its own timing, read from its parent's clock (the emitter's time for top
// cells, the age of the emitting particle for nested ones): begin time, speed, time offset
// and repeats decide when and how fast it emits. It emits only while active; particles
// already born age on the parent's clock and live out their lifetimes after it stops. Fill
// modes change nothing here: a held clock reaches no new births.
//
// Particles move in 3D: emitterZPosition and emitterDepth place their births, emissionLatitude
// tilts their direction out of the x–y plane (within a cone of emissionRange around it), and
// zAcceleration pulls them along z. Spin stays in the layer's plane. Values that would put a
// particle nowhere (not finite) leave it out.
//
// Budget: at most kMaxLiveParticles particles are produced per emitter and time; when more
// would be alive the newest are kept and `overBudget` is set.
//
// Animated emitters: when the emitter's or its cells' values change over time, a particle
// takes the values of its birth instant and keeps them (its motion, spin, colour and scale
// then follow from those); only births follow the changing rate. Each cell's own time is cut
// into slots of kParticleSlot seconds; a slot's births are those at k / rate that fall in it,
// with the rate of that slot alone, so every slot stands on its own, any frame can still be
// drawn alone, and a steady rate spaces births evenly. The values come from
// `EmitterHistory::valuesAt`, read at the middle of each kParticleSlot of the emitter's time; a
// particle's birth place moves smoothly between two such instants.
//
// Budgets for animated emitters: kMaxParticleEvaluations instants read per emitter and frame
// (a longer window reads every second, third … instant instead and sets `overBudget`);
// kMaxParticleSlotVisits slots looked at per emitter and time, nested cells' included;
// lifetimes that vary are searched kMaxParticleLookback seconds back, a quarter second apart.
#include "platform/ca/MediaTiming.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ca::render {

inline constexpr int kMaxLiveParticles = 20000;
inline constexpr int kMaxCellDepth = 4;
inline constexpr int kParticleSlotsPerSecond = 120;
inline constexpr double kParticleSlot = 1.0 / kParticleSlotsPerSecond;
inline constexpr int kMaxParticleEvaluations = 2048;
inline constexpr double kMaxParticleLookback = 30;
inline constexpr int kMaxParticleSlotVisits = 400000;

// Image sampling: the nearest pixel, bilinear, or bilinear from mipmapped levels.
enum class ImageSampling { Nearest, Linear, Trilinear };

struct ParticleCell {
    bool enabled = true;
    double birthRate = 0;
    double lifetime = 0, lifetimeRange = 0;
    double emissionLatitude = 0, emissionLongitude = 0, emissionRange = 0;
    double velocity = 0, velocityRange = 0;
    double xAcceleration = 0, yAcceleration = 0, zAcceleration = 0;
    double scale = 1, scaleRange = 0, scaleSpeed = 0;
    double spin = 0, spinRange = 0;
    double red = 1, green = 1, blue = 1, alpha = 1;
    double redRange = 0, greenRange = 0, blueRange = 0, alphaRange = 0;
    double redSpeed = 0, greenSpeed = 0, blueSpeed = 0, alphaSpeed = 0;
    // When the cell emits, on its parent's clock (the emitter's time, or the age of the particle
    // that emits it). A duration of 0 emits for as long as the cell runs.
    ca::MediaTiming timing;
    QImage contents;                    // premultiplied ARGB32; null draws nothing
    QRectF contentsRect{0, 0, 1, 1};    // unit rectangle of the image
    double contentsScale = 1;
    // How the image is sampled when drawn smaller (minification) or larger than its pixels.
    ImageSampling minification = ImageSampling::Linear;
    ImageSampling magnification = ImageSampling::Linear;
    double minificationBias = 0;        // detail levels added when mipmapped (trilinear)
    std::vector<ParticleCell> cells;    // emitted by each particle of this cell
};

enum class EmitterShape { Point, Line, Rectangle, Cuboid, Circle, Sphere };
enum class EmitterMode { Points, Outline, Surface, Volume };
enum class ParticleOrder { Unordered, OldestFirst, OldestLast, BackToFront, Additive };

struct EmitterParams {
    double birthRate = 1, lifetime = 1, velocity = 1, scale = 1, spin = 1; // multipliers
    QPointF position;
    double zPosition = 0;
    double width = 0, height = 0, depth = 0;
    EmitterShape shape = EmitterShape::Point;
    EmitterMode mode = EmitterMode::Volume;
    ParticleOrder order = ParticleOrder::Unordered;
    std::uint32_t seed = 0;
};

struct Particle {
    const ParticleCell* cell = nullptr;
    QPointF position; // in the emitter layer's coordinates
    double z = 0;     // out of the layer's plane, towards the viewer
    double scale = 1;
    double angle = 0; // radians
    double red = 1, green = 1, blue = 1, alpha = 1;
    double birthTime = 0;
    std::uint64_t id = 0;
};

// The emitter's and its cells' values at one instant.
struct EmitterSnapshot {
    EmitterParams emitter;
    std::vector<ParticleCell> cells;
};

// Where an animated emitter's past values come from.
struct EmitterHistory {
    // The values at a time of the emitter's clock; the same time must give the same values.
    std::function<EmitterSnapshot(double time)> valuesAt;
    // Whether lifetimes change over time; when not, the current ones tell how far back a
    // birth can still be alive.
    bool lifetimesVary = true;
    // Evaluations left to the whole frame, shared by its emitters (none when null).
    std::atomic<int>* frameEvaluations = nullptr;
};

struct ParticleFrame {
    std::vector<Particle> particles; // in drawing order
    bool overBudget = false;
    // Past values the particles of an animated emitter point into.
    std::vector<std::shared_ptr<const EmitterSnapshot>> snapshots;
};

// Particles alive at `time` (seconds since the emitter began), drawn back to front.
ParticleFrame simulateParticles(const EmitterParams& emitter, const std::vector<ParticleCell>& cells, double time);
// The same for an emitter whose values are animated: `emitter` and `cells` are the values at
// `time` (their cells' timing and nesting hold throughout); each birth reads `history`.
ParticleFrame simulateParticles(const EmitterParams& emitter, const std::vector<ParticleCell>& cells, double time,
                                const EmitterHistory& history);

} // namespace ca::render
