#pragma once
// The work of kelvane-page (platform/cg/PageProgram.h): its arguments read, its document read
// from a file or its input, its first page drawn and written to `output`. The answer is the
// program's exit code. Kept apart from main() so the fuzz target runs it in its own process.
#include <QIODevice>
#include <QStringList>

namespace pageprogram {

int run(const QStringList& arguments, QIODevice& input, QIODevice& output);

} // namespace pageprogram
