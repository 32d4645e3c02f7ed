#pragma once
// ZVRecoveryOwners: which running program wrote each recovery copy, so that only the copies
// of programs that have ended are offered at start-up (or discarded), never those of a
// Kelvane still running for the same user.
//
// Each program is an owner named "<process id>-<8 hexadecimal digits>" (the random part keeps
// a reused process id from passing for an ended owner). Its copies are named
// "<owner>~<anything>.zv", and it holds an advisory lock on "<owner>.owner" in the recovery
// folder for as long as it runs: the system lets the lock go when the process ends, however
// it ends, so an owner is running exactly while its lock cannot be taken. A copy without an
// owner's name (written before owners were recorded) counts as left by an ended program.
#include <QString>

namespace ZVRecoveryOwners {

// This process's owner name (a new one after a fork).
QString currentOwner();
// A new recovery copy's file name for this process (its lock in `folder` taken first).
QString newCopyName(const QString& folder);
// The owner named by a copy's file name; empty for a copy without one.
QString ownerOfCopy(const QString& fileName);
// Whether the owner that wrote copies in `folder` is running (this process is).
bool isRunning(const QString& folder, const QString& owner);
// Whether the copy `fileName` in `folder` was left by a program that has ended.
bool isLeftByEndedProgram(const QString& folder, const QString& fileName);
// Removes the lock files of ended owners that have no copy left in `folder`.
void removeEndedOwners(const QString& folder);
// At a clean end: this process's lock file in `folder` goes, once it has no copy left there.
void endOwnership(const QString& folder);

} // namespace ZVRecoveryOwners
