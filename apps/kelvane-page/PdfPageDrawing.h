#pragma once
// The work of kelvane-page (platform/cg/PageProgram.h): its arguments read, its document read
// from a file or its input, its first page drawn and written to `output`. The answer is the
// program's exit code. Kept apart from main() so the fuzz target runs it in its own process.
#include <QIODevice>
#include <QStringList>

namespace pageprogram {

int run(const QStringList& arguments, QIODevice& input, QIODevice& output);
// The work of a program started ahead of it (--request): its options are the first line of
// `input`, the document the rest.
int runRequest(QIODevice& input, QIODevice& output);
// Readies the drawing library, before a request is waited for.
void prepare();

} // namespace pageprogram
