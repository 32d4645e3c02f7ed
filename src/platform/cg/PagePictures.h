#pragma once
// Pictures drawn from a page description rather than stored as pixels: the first page of a
// PDF document, and an Encapsulated PostScript program. Neither is drawn inside the
// application: a PDF page by its own program, kelvane-page (PageProgram.h), a PostScript
// program by Ghostscript with -dSAFER; each in a child process under the same limits of time
// and memory (LimitedProcess.h), ended when it passes them. The page is drawn at `scale`
// pixels per point, less when that would pass the pixel budget, and a page that passes it at
// one pixel per point is refused before anything is drawn. The size in points is the page's
// (its trim box when it has one; the bounding box for PostScript).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "platform/cg/Geometry.h"
#include "platform/cg/PageBudget.h"

namespace cg {

struct PagePicture {
    QImage bitmap;  // premultiplied ARGB, transparent where nothing is drawn
    Size points;
};

// Limits of the processes that draw pages; one that passes them is ended and reports so.
struct PageDrawingLimits {
    int milliseconds = 10000;
    std::int64_t memoryBytes = std::int64_t(1) << 30;
};
PageDrawingLimits pageDrawingLimits();
void setPageDrawingLimits(const PageDrawingLimits& limits);
// The same limits, by the name they had when only PostScript ran in a process of its own.
using PostScriptLimits = PageDrawingLimits;
inline PostScriptLimits postScriptLimits() { return pageDrawingLimits(); }
inline void setPostScriptLimits(const PostScriptLimits& limits) { setPageDrawingLimits(limits); }

// Told, on the drawing thread, of every page drawing just before its child process is given
// the page (with the scale asked, within the budget for EPS): tests and benchmarks count the
// drawings with it, or hold one there to stand for a page that takes long. Empty: none.
void setPageDrawingObserver(std::function<void(double scale)> observer);
// What the drawing functions call to tell it.
void notePageDrawing(double scale);

// Each `factor` × `factor` block of premultiplied ARGB pixels of `image` averaged into one,
// into `w` × `h` pixels (the image has at least `factor` times as many a side).
QImage averagedDown(const QImage& image, int factor, int w, int h);

// Drawing stops as soon as `stop` is requested (the child process is ended at once) and
// answers nothing with kPictureCancelledError (Image.h) as the reason.
std::optional<PagePicture> drawPdfPage(const QByteArray& data, double scale, PixelBudget budget, QString* error,
                                       std::stop_token stop = {});
// The PNG a drawing child wrote, read within the budget's memory; a null image when it is not
// one. Its text is kept.
QImage readChildPicture(const QByteArray& png, PixelBudget budget);
// The pixels kelvane-page handed over for a page asked at `scale` within `budget`
// (PagePixelsHeader, PageProgram.h); nothing when their header lies: more pixels than the
// budget or the page at that scale has, or other than the bytes that follow.
std::optional<PagePicture> readPageProgramPixels(const QByteArray& output, double scale, PixelBudget budget);

// The process of kelvane-page started ahead of the next PDF page and waiting for it
// (WaitingPageProgram.h), if one waits; ending it (as at quit) leaves the next page to start one.
std::optional<std::int64_t> waitingPageProgramId();
void endWaitingPageProgram();

// The path of kelvane-page: beside the running executable (as installed, and in the build
// tree beside the application), else where the build tree made it (tests and benchmarks run
// from other folders); empty when there is none.
QString pageProgramPath();

// The bounding box an EPS program declares (its high-resolution one when given), in points;
// nothing when it declares none. `data` may be a DOS EPS binary with a PostScript section.
std::optional<Rect> postScriptBoundingBox(const QByteArray& data);
std::optional<PagePicture> drawPostScript(const QByteArray& data, double scale, PixelBudget budget, QString* error,
                                          std::stop_token stop = {});

} // namespace cg
