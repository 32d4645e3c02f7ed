#pragma once
// Checks Objective-C files with clang -fsyntax-only -x objective-c -fobjc-arc -fblocks against
// the declaration stubs of the target platform. The files of one class are written into a
// fresh folder together (so "#import" of the class header finds it); each ".m" file is
// checked and clang's diagnostics come back, empty when every file compiles cleanly.
#include <QMap>
#include <QStringList>
#include <QString>

namespace codecheck {

enum class Platform { iOS, macOS };

// file name → text; answers clang's output for the files that failed (warnings count as
// failures: generated code must compile cleanly).
QString objcSyntaxErrors(const QMap<QString, QString>& files, Platform platform);

// The clang arguments that read Objective-C against the stubs of `platform` (no SDK, no
// standard headers); empty when clang was not found.
QString clangProgram();
QStringList clangStubArguments(Platform platform);

} // namespace codecheck
