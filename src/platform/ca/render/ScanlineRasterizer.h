#pragma once
// An antialiased scanline rasteriser for the display list's common fills: a path under an
// affine transform, composited source-over (or added) with a solid colour or a padded linear
// or radial gradient, into premultiplied ARGB32 rows. It reproduces what QPainter's raster engine draws
// for the same fill (exact area coverage per pixel, the same coverage and blending rounding,
// the same 1024-entry gradient table) at a fraction of the cost: no fixed cell pool to
// overflow and re-split, no copy or cache filling of the path, so one path may be filled from
// several threads at once. Everything else is left to QPainter (see handles()).
#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ca::render {

struct ClipChain;
struct RenderItem;

// Rows of premultiplied ARGB32 pixels painted into.
struct RasterTarget {
    uchar* bits = nullptr;
    qsizetype stride = 0; // bytes per row
    int width = 0;
    int height = 0;
};

class ScanlineRasterizer {
public:
    ScanlineRasterizer();
    ~ScanlineRasterizer();
    ScanlineRasterizer(const ScanlineRasterizer&) = delete;
    ScanlineRasterizer& operator=(const ScanlineRasterizer&) = delete;

    // Whether fillItem() paints `item` as QPainter would: an antialiased source-over or plus
    // fill under an affine transform, with a solid, linear or simple radial (focus at the
    // centre) brush in logical coordinates and pad spread, unclipped or clipped by rectangles.
    static bool handles(const RenderItem& item);
    // The pixels left by a clip chain of rectangles under scales and translations (QPainter
    // clips those to whole pixels, each edge rounded), `shift` applied after each transform;
    // nullopt for any other chain.
    static std::optional<QRect> pixelClip(const ClipChain& clip, const QTransform& shift);
    // Paints a handled item: `shift` maps device pixels to the target's.
    void fillItem(const RenderItem& item, const QTransform& shift, const RasterTarget& target);
    // Whether `brush` (under painter opacity) is a paint fill() supports.
    static bool handlesBrush(const QBrush& brush);

    // Fills `path` (its own fill rule) mapped by `toTarget` into the target's pixels; `mode`
    // is source-over or plus. Non-finite coordinates draw nothing.
    void fill(const QPainterPath& path, const QTransform& toTarget, const QBrush& brush, double opacity,
              const RasterTarget& target, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);

    struct Cell {
        int x;
        float cover; // signed height of the edges crossing the cell
        float area;  // signed height weighted by where in the cell the edges lie
    };
    struct Paint;

private:
    // Walks `path` under `m` into cells for a width × height target; false when it leaves
    // none to sweep (nothing inside, or non-finite coordinates).
    bool walk(const QPainterPath& path, const QTransform& m, int width, int height);
    void clearRows();
    void addPath(const QPainterPath& path, const QTransform& m);
    void addCurve(const double* p);
    void addLine(double x0, double y0, double x1, double y1);
    void addClippedLine(double x0, double y0, double x1, double y1);
    void addCells(float x0, float y0, float x1, float y1);
    void addRowCells(int row, float xa, float xb, float d);
    void sweep(const Paint& paint, bool evenOdd, const RasterTarget& target);
    // Builds mask_ for a clip chain QPainter clips with antialiasing; answers the target pixels
    // it spans (mask_ rows are that wide), or, when every clip is a whole-pixel rectangle, them.
    QRect clipMask(const ClipChain& clip, const QTransform& shift, const RasterTarget& target);
    // Writes the coverage of `path` under `m` into width × height bytes.
    void coverPath(const QPainterPath& path, const QTransform& m, int width, int height, std::uint8_t* out);

    std::vector<std::vector<Cell>> rows_;
    int width_ = 0;
    int height_ = 0;
    int minRow_ = 0;
    int maxRow_ = -1;
    bool finite_ = true;
    // One row's worth of edge coverages, gradient colours and table positions.
    std::vector<std::uint8_t> coverage_;
    std::vector<std::uint32_t> colors_;
    std::vector<int> index_;
    // An antialiased clip chain's coverage over the clipped pixels, and one clip's while built.
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> layer_;
    const uchar* clipBits_ = nullptr;
    qsizetype clipStride_ = 0;
    // Which clip, band and target mask_ was made for, and the pixels it spans.
    std::shared_ptr<const ClipChain> maskClip_;
    QTransform maskShift_;
    const uchar* maskTarget_ = nullptr;
    QSize maskSize_;
    QRect maskPixels_;
    // Recent gradient colour tables, by stops and opacity.
    struct Table {
        std::uint64_t key = 0;
        std::array<std::uint32_t, 1024> colors{};
    };
    std::vector<Table> tables_;
};

} // namespace ca::render
