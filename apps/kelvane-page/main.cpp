// kelvane-page: draws the first page of a PDF document as a PNG, for the application, which
// runs it under limits of time and memory (platform/cg/PageProgram.h says how they talk).
#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <new>

#include <unistd.h>

#include "PdfPageDrawing.h"
#include "platform/cg/PageProgram.h"

namespace {

// Under its memory limit the drawing library ends the process with abort() when an
// allocation fails, and the standard library's allocations fail into the new-handler; both
// become the exit that says so, which the application tells from a crash.
[[noreturn]] void outOfMemory() { _exit(int(cg::PageProgramExit::OutOfMemory)); }
void onAbort(int) { outOfMemory(); }

} // namespace

int main(int argc, char** argv) {
    std::set_new_handler(outOfMemory);
    std::signal(SIGABRT, onAbort);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QFile in, out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return int(cg::PageProgramExit::Usage);
    const bool request = arguments == QStringList{QString::fromLatin1(cg::kPageProgramRequestOption)};
    if (request)
        pageprogram::prepare();
    const int code = request ? pageprogram::runRequest(in, out) : pageprogram::run(arguments, in, out);
    out.flush();
    return code;
}
