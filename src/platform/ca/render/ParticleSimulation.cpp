#include "platform/ca/render/ParticleSimulation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <unordered_map>

namespace ca::render {
namespace {

std::uint64_t mix(std::uint64_t z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A particle's private random stream.
class Draws {
public:
    explicit Draws(std::uint64_t key) : state_(key) {}
    double unit() { return double(mix(state_++) >> 11) * 0x1.0p-53; }
    double signedUnit() { return unit() * 2 - 1; }

private:
    std::uint64_t state_;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

// A birth index as a key; indexes past what an integer holds hash their bits instead.
std::uint64_t indexKey(double k)
{
    return k >= 0 && k < 0x1.0p63 ? std::uint64_t(k) : mix(std::bit_cast<std::uint64_t>(k));
}

// A unit direction `range` radians or less from the one at (longitude, latitude), uniform over
// that cap of the sphere: latitude tilts out of the x–y plane towards +z.
Vec3 emissionDirection(double longitude, double latitude, double range, Draws& d)
{
    const double cl = std::cos(latitude), sl = std::sin(latitude);
    const double co = std::cos(longitude), so = std::sin(longitude);
    const Vec3 axis{co * cl, so * cl, sl};
    const double cap = std::min(std::abs(range), std::numbers::pi);
    const double cosTilt = 1 - d.unit() * (1 - std::cos(cap));
    const double sinTilt = std::sqrt(std::max(0.0, 1 - cosTilt * cosTilt));
    const double turn = d.unit() * 2 * std::numbers::pi;
    // Two unit vectors across the axis: along the longitude circle and towards the pole.
    const Vec3 across{-so, co, 0};
    const Vec3 up{-co * sl, -so * sl, cl};
    const double a = sinTilt * std::cos(turn), b = sinTilt * std::sin(turn);
    return {cosTilt * axis.x + a * across.x + b * up.x, cosTilt * axis.y + a * across.y + b * up.y,
            cosTilt * axis.z + a * across.z + b * up.z};
}

bool isRate(double rate)
{
    return rate > 0 && std::isfinite(rate);
}

Vec3 birthOffset(const EmitterParams& e, Draws& d)
{
    const double hw = e.width / 2, hh = e.height / 2, hd = e.depth / 2;
    const double angle = d.unit() * 2 * std::numbers::pi;
    switch (e.shape) {
    case EmitterShape::Point:
        return {};
    case EmitterShape::Line:
        if (e.mode == EmitterMode::Points) {
            return {d.unit() < 0.5 ? -hw : hw, 0, 0};
        }
        return {d.signedUnit() * hw, 0, 0};
    case EmitterShape::Rectangle:
        switch (e.mode) {
        case EmitterMode::Points:
            return {d.unit() < 0.5 ? -hw : hw, d.unit() < 0.5 ? -hh : hh, 0};
        case EmitterMode::Outline: {
            // A point on the perimeter, uniformly by length.
            const double perimeter = 2 * (e.width + e.height);
            double s = d.unit() * perimeter;
            if (s < e.width) {
                return {-hw + s, -hh, 0};
            }
            s -= e.width;
            if (s < e.height) {
                return {hw, -hh + s, 0};
            }
            s -= e.height;
            if (s < e.width) {
                return {hw - s, hh, 0};
            }
            return {-hw, hh - (s - e.width), 0};
        }
        default:
            return {d.signedUnit() * hw, d.signedUnit() * hh, 0};
        }
    case EmitterShape::Cuboid:
        switch (e.mode) {
        case EmitterMode::Points:
            return {d.unit() < 0.5 ? -hw : hw, d.unit() < 0.5 ? -hh : hh, d.unit() < 0.5 ? -hd : hd};
        case EmitterMode::Outline: {
            // A point on one of the twelve edges, uniformly by length.
            double s = d.unit() * (e.width + e.height + e.depth);
            Vec3 p{d.unit() < 0.5 ? -hw : hw, d.unit() < 0.5 ? -hh : hh, d.unit() < 0.5 ? -hd : hd};
            if (s < e.width) {
                p.x = s - hw;
            } else if ((s -= e.width) < e.height) {
                p.y = s - hh;
            } else {
                p.z = s - e.height - hd;
            }
            return p;
        }
        case EmitterMode::Surface: {
            // A point on one of the six faces, uniformly by area.
            Vec3 p{d.signedUnit() * hw, d.signedUnit() * hh, d.signedUnit() * hd};
            const double side = d.unit() < 0.5 ? -1 : 1;
            const double across = std::abs(e.height * e.depth), along = std::abs(e.width * e.depth);
            const double pick = d.unit() * (across + along + std::abs(e.width * e.height));
            (pick < across ? p.x : pick < across + along ? p.y : p.z) =
                side * (pick < across ? hw : pick < across + along ? hh : hd);
            return p;
        }
        default:
            return {d.signedUnit() * hw, d.signedUnit() * hh, d.signedUnit() * hd};
        }
    case EmitterShape::Circle: {
        const double r = e.width / 2;
        if (e.mode == EmitterMode::Points) {
            return {};
        }
        const double rr = e.mode == EmitterMode::Outline ? r : r * std::sqrt(d.unit());
        return {std::cos(angle) * rr, std::sin(angle) * rr, 0};
    }
    case EmitterShape::Sphere: {
        const double r = e.width / 2;
        if (e.mode == EmitterMode::Points) {
            return {};
        }
        const double cosPolar = d.signedUnit();
        const double sinPolar = std::sqrt(std::max(0.0, 1 - cosPolar * cosPolar));
        const double rr = e.mode == EmitterMode::Volume ? r * std::cbrt(d.unit()) : r;
        return {std::cos(angle) * sinPolar * rr, std::sin(angle) * sinPolar * rr, cosPolar * rr};
    }
    }
    return {};
}

class History;

struct Emitting {
    const EmitterParams& emitter;
    ParticleFrame& frame;
    int budget = kMaxLiveParticles;
    // Births looked at, alive or not: bounds the time of cells that only emit other cells.
    int work = 8 * kMaxLiveParticles;
    // Slots of animated cells looked at, births or not.
    int slotVisits = kMaxParticleSlotVisits;
    History* history = nullptr; // set when the emitter's values are animated
};

// A cell's place in the nesting: its index at each level, top cell first.
struct CellPath {
    std::array<std::uint32_t, kMaxCellDepth> index{};
    int depth = 0;

    CellPath child(size_t i) const
    {
        CellPath p = *this;
        p.index[size_t(depth)] = std::uint32_t(i);
        ++p.depth;
        return p;
    }
    std::uint64_t key() const
    {
        std::uint64_t k = 0x70617468;
        for (int i = 0; i < depth; ++i) {
            k = mix(k ^ (std::uint64_t(index[size_t(i)]) + 1));
        }
        return k;
    }
};

// Multipliers an emitter layer applies to every cell it holds, nested ones too, so that a
// whole effect (sparks of a firework as well as its rockets) scales and speeds up as one.
struct Multipliers {
    double rate = 1, life = 1, speed = 1, scale = 1, spin = 1;
};

Vec3 positionAt(const Vec3& p0, const Vec3& v, const Vec3& a, double age)
{
    return {p0.x + v.x * age + 0.5 * a.x * age * age, p0.y + v.y * age + 0.5 * a.y * age * age,
            p0.z + v.z * age + 0.5 * a.z * age * age};
}

// Where and when one cell's births happen. The cell's timing maps its parent's clock (the
// emitter's time for top cells, the parent particle's age for nested ones) to its own.
struct Launch {
    double clockStart = 0; // the time at which the parent's clock reads 0
    double earliest = -std::numeric_limits<double>::infinity(); // parent clock, births not before
    double latest = std::numeric_limits<double>::infinity();    // parent clock, births not after
    Vec3 p0, v, a;         // the parent's path on its clock (at rest for the emitter)
    bool useShape = false; // births spread over the emitter's shape
};

void emitCell(Emitting& ctx, const ParticleCell& cell, std::uint64_t cellKey, const Launch& launch,
              const Multipliers& m, double time, int depth);
void emitAnimated(Emitting& ctx, const ParticleCell& structure, const CellPath& path, std::uint64_t cellKey,
                  const Launch& launch, double time, int depth);

// Particle `key` of a cell with the values `cell`, born at `born` from `origin` (spread over
// `shape` when given): adds it when alive and lets it emit. `structure` is the cell as it is
// now, whose timing and nested cells hold throughout (the same as `cell` unless animated).
void spawn(Emitting& ctx, const ParticleCell& cell, const ParticleCell& structure, const CellPath& path,
           std::uint64_t key, double born, Vec3 origin, const EmitterParams* shape, const Multipliers& m,
           double time, int depth)
{
    if (--ctx.work < 0) {
        ctx.frame.overBudget = true;
        return;
    }
    Draws d(key);
    const double life = std::max(0.0, (cell.lifetime + cell.lifetimeRange * d.signedUnit()) * m.life);
    const double age = time - born;
    if (!(age >= 0 && age < life)) {
        return;
    }
    if (shape) {
        const Vec3 o = birthOffset(*shape, d);
        origin = {origin.x + o.x, origin.y + o.y, origin.z + o.z};
    }
    const Vec3 direction = emissionDirection(cell.emissionLongitude, cell.emissionLatitude, cell.emissionRange, d);
    const double speed = (cell.velocity + cell.velocityRange * d.signedUnit()) * m.speed;
    const Vec3 v{speed * direction.x, speed * direction.y, speed * direction.z};
    const Vec3 a{cell.xAcceleration, cell.yAcceleration, cell.zAcceleration};
    const double scale0 = (cell.scale + cell.scaleRange * d.signedUnit()) * m.scale;
    const double spin = (cell.spin + cell.spinRange * d.signedUnit()) * m.spin;
    const double r0 = cell.red + cell.redRange * d.signedUnit();
    const double g0 = cell.green + cell.greenRange * d.signedUnit();
    const double b0 = cell.blue + cell.blueRange * d.signedUnit();
    const double a0 = cell.alpha + cell.alphaRange * d.signedUnit();
    const Vec3 at = positionAt(origin, v, a, age);
    if (!at.isFinite()) {
        return; // hostile sizes or rates: nowhere to draw it, nothing to emit from
    }

    if (!cell.contents.isNull() && ctx.budget > 0) {
        Particle particle;
        particle.cell = &cell;
        particle.position = QPointF(at.x, at.y);
        particle.z = at.z;
        particle.scale = std::max(0.0, scale0 + cell.scaleSpeed * age);
        particle.angle = spin * age;
        particle.red = std::clamp(r0 + cell.redSpeed * age, 0.0, 1.0);
        particle.green = std::clamp(g0 + cell.greenSpeed * age, 0.0, 1.0);
        particle.blue = std::clamp(b0 + cell.blueSpeed * age, 0.0, 1.0);
        particle.alpha = std::clamp(a0 + cell.alphaSpeed * age, 0.0, 1.0);
        particle.birthTime = born;
        particle.id = key;
        ctx.frame.particles.push_back(particle);
        --ctx.budget;
    }
    if (structure.cells.empty() || depth + 1 >= kMaxCellDepth) {
        return;
    }
    // The particle emits its own cells from where it is at each of their births, while it
    // lives; its path is closed-form, so each child starts from the parent's position then.
    Launch own;
    own.clockStart = born;
    own.earliest = 0;
    own.latest = life;
    own.p0 = origin;
    own.v = v;
    own.a = a;
    for (size_t si = 0; si < structure.cells.size(); ++si) {
        const std::uint64_t childKey = mix(key ^ mix(si + 101));
        if (ctx.history) {
            emitAnimated(ctx, structure.cells[si], path.child(si), childKey, own, time, depth + 1);
        } else {
            emitCell(ctx, cell.cells[si], childKey, own, m, time, depth + 1);
        }
    }
}

// How long a cell emits, in its own time: its repeat duration, else its repeats of its
// duration; a cell without a duration emits for as long as it runs.
double emissionSpan(const ca::MediaTiming& timing)
{
    if (timing.repeatDuration > 0 || timing.duration > 0) {
        return timing.activeDuration(timing.duration);
    }
    return std::numeric_limits<double>::infinity();
}

// The stretch of a cell's own time whose births may still be alive at `time`: those in the
// last `maxLife` seconds of the parent's clock, within the cell's active span.
struct BirthWindow {
    bool any = false;
    double lo = 0, hi = 0, span = 0;
};

BirthWindow birthWindow(const ca::MediaTiming& timing, const Launch& launch, double maxLife, double time)
{
    BirthWindow w;
    w.span = emissionSpan(timing);
    if (!(maxLife > 0) || !(w.span > 0)) {
        return w;
    }
    const double now = time - launch.clockStart;
    const double oldest = std::max(launch.earliest, now - maxLife);
    const double newest = std::min(now, launch.latest);
    if (!(newest >= oldest)) {
        return w;
    }
    const double t0 = timing.activeTime(oldest), t1 = timing.activeTime(newest);
    w.lo = std::max(0.0, std::min(t0, t1));
    w.hi = std::min(w.span, std::max(t0, t1));
    w.any = w.hi >= w.lo && std::isfinite(w.hi); // else no births yet, or timing past any clock
    return w;
}

// Births happen at k / rate of the cell's own time, within its active span. Each is placed on
// the parent's clock through the cell's timing, and particles age on that clock: they keep
// their lifetimes and motion whatever the cell's speed, and live on after the cell stops.
void emitCell(Emitting& ctx, const ParticleCell& cell, std::uint64_t cellKey, const Launch& launch,
              const Multipliers& m, double time, int depth)
{
    const double rate = cell.birthRate * m.rate;
    const ca::MediaTiming& timing = cell.timing;
    if (!cell.enabled || !isRate(rate) || !std::isfinite(timing.speed) || timing.speed == 0) {
        return; // a cell whose clock stands still never reaches its next birth
    }
    const double maxLife = std::max(0.0, (cell.lifetime + std::abs(cell.lifetimeRange)) * m.life);
    const BirthWindow w = birthWindow(timing, launch, maxLife, time);
    if (!w.any) {
        return;
    }
    const double lo = w.lo, hi = w.hi, span = w.span;
    const double first = std::ceil(lo * rate);
    double last = std::floor(hi * rate);
    if (last / rate >= span) {
        last -= 1; // the span ends just before its last instant
    }
    if (!(last >= first)) {
        return;
    }
    // Over budget, the births nearest to now are kept: the highest indexes, or the lowest when
    // the cell's clock runs backwards.
    double from = first, to = last;
    if (last - first + 1 > ctx.budget) {
        ctx.frame.overBudget = true;
        if (timing.speed > 0) {
            from = std::max(first, last - ctx.budget + 1);
        } else {
            to = std::min(last, first + ctx.budget - 1);
        }
    }
    double k = from;
    for (; k <= to && ctx.budget > 0 && ctx.work > 0; k += 1) {
        const double onClock = timing.beginTime + (k / rate - timing.timeOffset) / timing.speed;
        spawn(ctx, cell, cell, CellPath{}, mix(cellKey ^ indexKey(k)), launch.clockStart + onClock,
              positionAt(launch.p0, launch.v, launch.a, onClock), launch.useShape ? &ctx.emitter : nullptr, m,
              time, depth);
    }
    if (k <= to) {
        ctx.frame.overBudget = true;
    }
}

void drawingOrder(std::vector<Particle>& ps, ParticleOrder order);

// ---- Animated emitters ----

// Slots are counted in whole numbers per second so that whole seconds fall on slot boundaries.
constexpr double kPerSecond = kParticleSlotsPerSecond;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const ParticleCell* cellAt(const std::vector<ParticleCell>& cells, const CellPath& path)
{
    const std::vector<ParticleCell>* level = &cells;
    const ParticleCell* cell = nullptr;
    for (int i = 0; i < path.depth; ++i) {
        const size_t index = path.index[size_t(i)];
        if (index >= level->size()) {
            return nullptr; // the cells were replaced by fewer at that instant
        }
        cell = &(*level)[index];
        level = &cell->cells;
    }
    return cell;
}

// The longest a particle of `cell` may live under these emitter values; 0 when it cannot.
double longestLife(const ParticleCell& cell, const EmitterParams& emitter)
{
    const double life = (cell.lifetime + std::abs(cell.lifetimeRange)) * emitter.lifetime;
    return life > 0 ? life : 0;
}

// An animated emitter's values at the instants one frame reads, evaluated once each on a grid
// of kParticleSlot seconds of the emitter's time (every `step_` grid instants when a long
// window would need more than kMaxParticleEvaluations of them).
class History {
public:
    History(const EmitterHistory& source, const EmitterParams& emitter, const std::vector<ParticleCell>& cells,
            double time)
        : source_(source), emitter_(emitter), cells_(cells)
    {
        // No top cell emits before its begin time (nested ones emit later still).
        double earliest = std::numeric_limits<double>::infinity();
        for (const ParticleCell& cell : cells) {
            const ca::MediaTiming& t = cell.timing;
            const double start = t.speed > 0 ? t.beginTime - t.timeOffset / t.speed : -kInfinity;
            earliest = std::min(earliest, std::isfinite(start) ? start : -kInfinity);
        }
        if (source.lifetimesVary) {
            // Lifetimes read every quarter second back to the lookback limit: a long lifetime
            // at some past instant keeps that instant's particles alive until now.
            constexpr std::int64_t every = kParticleSlotsPerSecond / 4;
            const std::int64_t last = gridIndex(time) / every * every + every;
            const double back = std::min(kMaxParticleLookback, time - earliest) * kPerSecond / double(every);
            const std::int64_t count = back >= 0 ? std::int64_t(back) + 1 : 0;
            for (std::int64_t i = 0; i <= count; ++i) {
                scanned_.push_back(&at(last - i * every));
            }
        }
        // Grid instants a frame may read: back to the oldest birth that can still be alive.
        double longest = 0;
        forEachCell(cells, CellPath{}, [&](const CellPath& path) { longest = std::max(longest, maxLife(path)); });
        const double needed = (time - std::max(time - longest, earliest)) * kPerSecond + 2;
        double room = kMaxParticleEvaluations - evaluations_;
        if (source.frameEvaluations) {
            room = std::min(room, double(source.frameEvaluations->load()));
        }
        room = std::max(room, 1.0);
        if (needed > room) {
            step_ = std::int64_t(std::min(std::ceil(needed / room), 0x1.0p40));
            overBudget_ = true;
        }
    }

    // The grid slot holding `t` (emitter time), as read; its values are those of its middle.
    std::int64_t gridIndex(double t) const
    {
        return floorStep(wholeSlot(t * kPerSecond + 1e-6));
    }
    std::int64_t step() const { return step_; }

    const EmitterSnapshot& at(std::int64_t index)
    {
        index = floorStep(index);
        if (auto it = evaluated_.find(index); it != evaluated_.end()) {
            return *it->second;
        }
        if (!mayEvaluate()) {
            // Out of evaluations: the nearest instant read so far stands in, else the
            // frame's own values.
            overBudget_ = true;
            if (evaluated_.empty()) {
                auto now = std::make_shared<const EmitterSnapshot>(EmitterSnapshot{emitter_, cells_});
                return *evaluated_.emplace(index, std::move(now)).first->second;
            }
            auto after = evaluated_.lower_bound(index);
            if (after == evaluated_.end() || (after != evaluated_.begin() && index - std::prev(after)->first <
                                                                              after->first - index)) {
                --after;
            }
            return *after->second;
        }
        auto snapshot = std::make_shared<const EmitterSnapshot>(source_.valuesAt((double(index) + 0.5) / kPerSecond));
        return *evaluated_.emplace(index, std::move(snapshot)).first->second;
    }

    // The longest life a particle of the cell at `path` may have had, now or at any instant
    // still within reach.
    double maxLife(const CellPath& path)
    {
        const std::uint64_t key = path.key();
        if (auto it = lives_.find(key); it != lives_.end()) {
            return it->second;
        }
        double life = 0;
        if (const ParticleCell* cell = cellAt(cells_, path)) {
            life = longestLife(*cell, emitter_);
        }
        for (const EmitterSnapshot* s : scanned_) {
            if (const ParticleCell* cell = cellAt(s->cells, path)) {
                life = std::max(life, longestLife(*cell, s->emitter));
            }
        }
        lives_.emplace(key, life);
        return life;
    }

    // The emitter's place at `t`, moving straight between the instants read around it.
    Vec3 placeAt(double t)
    {
        const double u = t * kPerSecond - 0.5;
        const std::int64_t g = floorStep(wholeSlot(u));
        const EmitterParams& a = at(g).emitter;
        const EmitterParams& b = at(g + step_).emitter;
        const double f = std::clamp((u - double(g)) / double(step_), 0.0, 1.0);
        return {a.position.x() + (b.position.x() - a.position.x()) * f,
                a.position.y() + (b.position.y() - a.position.y()) * f,
                a.zPosition + (b.zPosition - a.zPosition) * f};
    }

    bool overBudget() const { return overBudget_; }

    std::vector<std::shared_ptr<const EmitterSnapshot>> takeSnapshots()
    {
        std::vector<std::shared_ptr<const EmitterSnapshot>> out;
        out.reserve(evaluated_.size());
        for (auto& entry : evaluated_) {
            out.push_back(std::move(entry.second));
        }
        evaluated_.clear();
        return out;
    }

private:
    // Takes one evaluation from this emitter's and the frame's allowances.
    bool mayEvaluate()
    {
        if (evaluations_ >= kMaxParticleEvaluations) {
            return false;
        }
        if (std::atomic<int>* pool = source_.frameEvaluations) {
            int left = pool->load();
            do {
                if (left <= 0) {
                    return false;
                }
            } while (!pool->compare_exchange_weak(left, left - 1));
        }
        ++evaluations_;
        return true;
    }

    template <class F>
    static void forEachCell(const std::vector<ParticleCell>& cells, const CellPath& parent, const F& f)
    {
        for (size_t i = 0; i < cells.size() && parent.depth < kMaxCellDepth; ++i) {
            const CellPath path = parent.child(i);
            f(path);
            forEachCell(cells[i].cells, path, f);
        }
    }

    // A slot count as an integer, whatever the double (times past any clock are clamped).
    static std::int64_t wholeSlot(double count)
    {
        return std::isnan(count) ? 0 : std::int64_t(std::clamp(std::floor(count), -0x1.0p52, 0x1.0p52));
    }

    std::int64_t floorStep(std::int64_t index) const
    {
        const std::int64_t q = index / step_;
        return (index % step_ < 0 ? q - 1 : q) * step_;
    }

    const EmitterHistory& source_;
    const EmitterParams& emitter_;
    const std::vector<ParticleCell>& cells_;
    std::map<std::int64_t, std::shared_ptr<const EmitterSnapshot>> evaluated_;
    std::vector<const EmitterSnapshot*> scanned_;
    std::unordered_map<std::uint64_t, double> lives_;
    std::int64_t step_ = 1;
    int evaluations_ = 0;
    bool overBudget_ = false;
};

// Births of an animated cell: its own time is cut into slots of kParticleSlot seconds, each
// emitting by the values read for the emitter's slot where it starts (the rate of the cell and
// the emitter then); each birth takes its slot's values and keeps them.
void emitAnimated(Emitting& ctx, const ParticleCell& structure, const CellPath& path, std::uint64_t cellKey,
                  const Launch& launch, double time, int depth)
{
    History& history = *ctx.history;
    const ca::MediaTiming& timing = structure.timing;
    if (!std::isfinite(timing.speed) || timing.speed == 0) {
        return;
    }
    const BirthWindow w = birthWindow(timing, launch, history.maxLife(path), time);
    if (!w.any) {
        return;
    }
    const double lo = w.lo, hi = w.hi, span = w.span;
    const double firstSlot = std::floor(lo * kPerSecond), lastSlot = std::floor(hi * kPerSecond);
    auto onClock = [&](double c) { return timing.beginTime + (c - timing.timeOffset) / timing.speed; };

    struct Birth {
        double cellTime;
        std::uint64_t key;
        const EmitterSnapshot* values;
        const ParticleCell* cell;
    };
    std::vector<Birth> births;
    // From the newest slot back, so that over budget the births nearest to now are kept.
    const bool newestLast = timing.speed > 0;
    const double slotCount = lastSlot - firstSlot + 1;
    for (double n = 0; n < slotCount; n += 1) {
        if (ctx.work <= 0 || ctx.slotVisits <= 0 || births.size() >= size_t(ctx.budget)) {
            ctx.frame.overBudget = true;
            break;
        }
        --ctx.slotVisits;
        const double j = newestLast ? lastSlot - n : firstSlot + n;
        const double start = launch.clockStart + onClock(j / kPerSecond);
        if (!std::isfinite(start)) {
            continue;
        }
        const EmitterSnapshot& values = history.at(history.gridIndex(start));
        const ParticleCell* cell = cellAt(values.cells, path);
        if (!cell || !cell->enabled) {
            continue;
        }
        const double rate = cell->birthRate * values.emitter.birthRate;
        if (!isRate(rate)) {
            continue;
        }
        // Births at k / rate of the cell's time, as for a cell whose rate never changes, for the
        // k whose birth falls in this slot: a slot needs nothing but its own rate, and a
        // steady rate gives evenly spaced births across slots.
        const std::uint64_t rateKey = std::bit_cast<std::uint64_t>(rate);
        const double kFrom = std::ceil(std::max(j / kPerSecond, lo) * rate) - 1;
        const double kTo = std::floor(std::min((j + 1) / kPerSecond, hi) * rate) + 1;
        for (double m = 0; m <= kTo - kFrom; m += 1) {
            if (births.size() >= size_t(ctx.budget)) {
                ctx.frame.overBudget = true;
                break;
            }
            const double k = newestLast ? kTo - m : kFrom + m;
            const double c = k / rate;
            if (std::floor(c * kPerSecond) != j || c < lo || c > hi || c >= span) {
                continue;
            }
            births.push_back({c, mix(mix(cellKey ^ indexKey(k)) ^ rateKey), &values, cell});
        }
    }
    // Spawned oldest first (in the cell's time), as unanimated cells are.
    auto spawnOne = [&](const Birth& b) {
        const double onC = onClock(b.cellTime);
        const double born = launch.clockStart + onC;
        const EmitterParams& e = b.values->emitter;
        const Multipliers m{e.birthRate, e.lifetime, e.velocity, e.scale, e.spin};
        if (launch.useShape) {
            spawn(ctx, *b.cell, structure, path, b.key, born, history.placeAt(born), &e, m, time, depth);
        } else {
            spawn(ctx, *b.cell, structure, path, b.key, born, positionAt(launch.p0, launch.v, launch.a, onC), nullptr,
                  m, time, depth);
        }
    };
    if (newestLast) {
        std::for_each(births.rbegin(), births.rend(), spawnOne);
    } else {
        std::for_each(births.begin(), births.end(), spawnOne);
    }
}

} // namespace

ParticleFrame simulateParticles(const EmitterParams& emitter, const std::vector<ParticleCell>& cells, double time)
{
    ParticleFrame frame;
    if (time < 0 || !std::isfinite(time)) {
        return frame;
    }
    Emitting ctx{emitter, frame};
    const Multipliers m{emitter.birthRate, emitter.lifetime, emitter.velocity, emitter.scale, emitter.spin};
    Launch launch;
    launch.p0 = {emitter.position.x(), emitter.position.y(), emitter.zPosition};
    launch.useShape = true;
    const std::uint64_t key = mix(emitter.seed);
    for (size_t ci = 0; ci < cells.size(); ++ci) {
        emitCell(ctx, cells[ci], mix(key ^ mix(ci + 1)), launch, m, time, 0);
    }

    drawingOrder(frame.particles, emitter.order);
    return frame;
}

ParticleFrame simulateParticles(const EmitterParams& emitter, const std::vector<ParticleCell>& cells, double time,
                                const EmitterHistory& source)
{
    if (!source.valuesAt) {
        return simulateParticles(emitter, cells, time);
    }
    ParticleFrame frame;
    if (time < 0 || !std::isfinite(time)) {
        return frame;
    }
    History history(source, emitter, cells, time);
    Emitting ctx{emitter, frame};
    ctx.history = &history;
    Launch launch;
    launch.useShape = true;
    const std::uint64_t key = mix(emitter.seed);
    for (size_t ci = 0; ci < cells.size(); ++ci) {
        emitAnimated(ctx, cells[ci], CellPath{}.child(ci), mix(key ^ mix(ci + 1)), launch, time, 0);
    }
    frame.overBudget = frame.overBudget || history.overBudget();
    frame.snapshots = history.takeSnapshots();
    drawingOrder(frame.particles, emitter.order);
    return frame;
}

namespace {

void drawingOrder(std::vector<Particle>& ps, ParticleOrder order)
{
    switch (order) {
    case ParticleOrder::OldestFirst:
        std::stable_sort(ps.begin(), ps.end(), [](const Particle& a, const Particle& b) { return a.birthTime < b.birthTime; });
        break;
    case ParticleOrder::OldestLast:
        std::stable_sort(ps.begin(), ps.end(), [](const Particle& a, const Particle& b) { return a.birthTime > b.birthTime; });
        break;
    case ParticleOrder::BackToFront:
        std::stable_sort(ps.begin(), ps.end(), [](const Particle& a, const Particle& b) { return a.z < b.z; });
        break;
    case ParticleOrder::Unordered:
    case ParticleOrder::Additive:
        break;
    }
}

} // namespace

} // namespace ca::render
