#pragma once
// The processes of kelvane-page (PageProgram.h), started one ahead of the page that needs it.
// The program's start (loading its libraries, readying the drawing library) is longer than a
// small page's drawing; a process started with --request does it and waits for its page, so
// that only the first PDF page of a session waits for a start.
//
// One process waits at most. It is started when a page takes the one waiting (the first page
// starts one of its own), so that it readies while that page is drawn; each process draws
// one page and ends, whatever becomes of it, and a process that has read a document is never
// given another. A waiting process has read nothing: its limits of memory and processor time
// are given with its page (LimitedProcess::run), and it has none before. It is ended at quit
// and at exit, and ends by itself when the application goes without ending it: its input
// closes.
#include <QMutex>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/cg/LimitedProcess.h"

namespace cg {

class WaitingPageProgram {
public:
    static WaitingPageProgram& shared();

    // The process of `program` that waits for its page, taken out of waiting; nothing when none
    // waits (or the one that waited has ended).
    std::unique_ptr<LimitedProcess> take(const QString& program);
    // Starts a process of `program` to wait, unless one waits already.
    void prepare(const QString& program);
    // Ends the waiting process, if any.
    void end();
    std::optional<std::int64_t> processId();

    // A process of `program` started now, with `limits` from its start when given (LimitedProcess).
    static std::unique_ptr<LimitedProcess> start(const QString& program, QString* error,
                                                 const ProcessLimits* limits = nullptr);

private:
    WaitingPageProgram() = default;

    QMutex mutex_;
    QString program_;
    std::unique_ptr<LimitedProcess> waiting_;
};

} // namespace cg
