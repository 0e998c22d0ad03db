/*
 * Starts a program detached, its standard streams on the null device, and returns 0 or 1 plus the
 * QProcess error kind.
 */
#include "platform/process_start.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace orv::platform {

int startProgramDetached(const std::string& program, const std::string& workingDir,
                         const std::vector<std::string>& args) {
    const QFileInfo fi(QString::fromStdString(program));
    // FailedToStart is 0, so a missing or non-executable file yields 1.
    if (!fi.exists()) return 1 + static_cast<int>(QProcess::FailedToStart);
    if (!fi.isExecutable()) return 1 + static_cast<int>(QProcess::FailedToStart);
    QProcess proc;
    proc.setProgram(fi.absoluteFilePath());
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    proc.setArguments(list);
    // The program path above was resolved against the current directory, not this working
    // directory.
    proc.setWorkingDirectory(QString::fromStdString(workingDir));
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    if (!proc.startDetached()) return 1 + static_cast<int>(proc.error());
    return 0;
}

}  // namespace orv::platform
