#pragma once
// How the application and its page-drawing program, kelvane-page, talk. PDF and AI pages are
// never drawn inside the application: a page description may hold a page tree that loops,
// content that inflates to gigabytes or millions of objects, and the drawing library is not
// ours to bound. The program reads one PDF document (a file, or its standard input), draws its
// first page and writes it on its standard output as one PNG; the application runs it under
// limits of time, memory and output (LimitedProcess.h) and ends it when it passes them.
//
//   kelvane-page [--size] [--scale=S] [--max-bytes=N] [--max-side=N] [FILE | -]
//
// The page is drawn at S pixels a point, less when that would pass the pixel budget (N bytes
// at four a pixel, N pixels a side); it is cut to its trim box when it declares one. The PNG
// carries the picture's size in points as its text kPointsKey ("width height"). With --size
// only that size is written, as text. The exit code says what went wrong (PageProgramExit);
// for TooLarge the page's own size is written, as text.
#include <QString>

namespace cg {

inline const QString kPageProgramName = QStringLiteral("kelvane-page");
inline constexpr char kPageProgramPointsKey[] = "Points";

enum class PageProgramExit : int {
    Drawn = 0,
    Usage = 64,
    Damaged = 65,
    Password = 66,
    Encrypted = 67,
    NoPage = 68,
    TooLarge = 69,
    EmptyBox = 70,
    NotDrawn = 71,
    OutOfMemory = 72,
};

} // namespace cg
