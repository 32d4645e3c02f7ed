/*
 * Runs clang over a set of Objective-C texts and hands back what it prints, an empty string
 * meaning a pass. The texts go into one temporary folder that lives as long as the call, then a
 * single process reads the implementation files with flags that put the stub folders in the place
 * of an SDK. The same program lookup and flags also serve the code that reads the stubs' names, so
 * both see the same declarations.
 */
#include "ObjCSyntaxCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace codecheck {

QString clangProgram() {
    const QString clang = QStringLiteral(KELVANE_CLANG);
    // CMake's find commands leave a value ending in NOTFOUND when the search fails, so that counts
    // as no clang, like an empty one.
    if (clang.isEmpty() || clang.endsWith(QLatin1String("NOTFOUND")))
        return {};
    return clang;
}

QStringList clangStubArguments(Platform platform) {
    const QString stubs = QStringLiteral(KELVANE_CODECHECK_STUBS) +
                          (platform == Platform::iOS ? QStringLiteral("/ios") : QStringLiteral("/macos"));
    // The frameworks both platforms share (QuartzCore, CoreText): a file reaches them only by
    // importing them.
    const QString sharedStubs = QStringLiteral(KELVANE_CODECHECK_STUBS) + QStringLiteral("/common");
    // Objective-C with ARC needs an Apple target; no SDK is read (the stubs stand in for it).
    const QString target =
        platform == Platform::iOS ? QStringLiteral("arm64-apple-ios12.0") : QStringLiteral("x86_64-apple-macos10.12");
    // With -nostdinc a header absent from the stubs is an error instead of being picked up from
    // the host. The platform's folder is searched before the shared one.
    return {QStringLiteral("-x"), QStringLiteral("objective-c"), QStringLiteral("-fobjc-arc"), QStringLiteral("-fblocks"),
            QStringLiteral("-target"), target, QStringLiteral("-nostdinc"), QStringLiteral("-isystem"), stubs,
            QStringLiteral("-isystem"), sharedStubs};
}

QString objcSyntaxErrors(const QMap<QString, QString>& files, Platform platform) {
    const QString clang = clangProgram();
    if (clang.isEmpty())
        return QStringLiteral("clang was not found: run scripts/install-deps and configure again");
    QTemporaryDir dir;
    if (!dir.isValid())
        return QStringLiteral("no temporary folder");
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(dir.filePath(it.key()));
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value().toUtf8()) < 0)
            return QStringLiteral("cannot write ") + it.key();
    }
    // Every implementation file in one clang run: a process start costs more than a file.
    QStringList sources;
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it.key().endsWith(QLatin1String(".m")))
            sources << dir.filePath(it.key());
    if (sources.isEmpty())
        return {};
    QProcess clangProcess;
    clangProcess.setProcessChannelMode(QProcess::MergedChannels);
    clangProcess.start(clang, QStringList{QStringLiteral("-fsyntax-only")} + clangStubArguments(platform) +
                                  QStringList{QStringLiteral("-I"), dir.path(), QStringLiteral("-Werror"), QStringLiteral("-Wall")} +
                                  sources);
    // Also false when the process could not be started, so that case gets the same text.
    if (!clangProcess.waitForFinished(120000))
        return QStringLiteral("clang did not finish\n");
    const QString output = QString::fromUtf8(clangProcess.readAll());
    QString errors;
    // Output alone counts as a failure, even with exit code 0; a failure without output gets a
    // fixed text, since an empty answer would read as a pass.
    if (clangProcess.exitStatus() != QProcess::NormalExit || clangProcess.exitCode() != 0 || !output.isEmpty())
        errors = output.isEmpty() ? QStringLiteral("clang failed\n") : output;
    return errors;
}

} // namespace codecheck
