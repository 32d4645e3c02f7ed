#pragma once
// Pictures drawn from a page description rather than stored as pixels: the first page of a
// PDF document (Qt PDF), and an Encapsulated PostScript program (Ghostscript, run as a child
// process with -dSAFER and a time and memory limit). The page is drawn at `scale` pixels per
// point, less when that would pass the pixel budget, and a page that passes it at one pixel
// per point is refused before anything is drawn. The size in points is the page's (its trim
// box when it has one; the bounding box for PostScript).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <stop_token>

#include "platform/cg/Geometry.h"

namespace cg {

struct PagePicture {
    QImage bitmap;  // premultiplied ARGB, transparent where nothing is drawn
    Size points;
};

struct PixelBudget {
    std::int64_t maxBytes;  // four bytes a pixel
    int maxSide;
};

// The scale to draw `points` at: `wanted`, or less so the pixels fit the budget; nothing when
// they do not fit even at one pixel per point.
std::optional<double> scaleWithinBudget(Size points, double wanted, PixelBudget budget);

// Drawing stops as soon as `stop` is requested (a child process is ended at once) and answers
// nothing with kPictureCancelledError (Image.h) as the reason.
std::optional<PagePicture> drawPdfPage(const QByteArray& data, double scale, PixelBudget budget, QString* error,
                                       std::stop_token stop = {});

// Limits of the Ghostscript process; a program that passes them is ended and reports so.
struct PostScriptLimits {
    int milliseconds = 10000;
    std::int64_t memoryBytes = std::int64_t(1) << 30;
};
PostScriptLimits postScriptLimits();
void setPostScriptLimits(const PostScriptLimits& limits);

// The bounding box an EPS program declares (its high-resolution one when given), in points;
// nothing when it declares none. `data` may be a DOS EPS binary with a PostScript section.
std::optional<Rect> postScriptBoundingBox(const QByteArray& data);
std::optional<PagePicture> drawPostScript(const QByteArray& data, double scale, PixelBudget budget, QString* error,
                                          std::stop_token stop = {});

} // namespace cg
