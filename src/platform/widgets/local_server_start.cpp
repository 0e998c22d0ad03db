/*
 * Builds the Qt side of a local server start: a launcher that runs a program detached with its
 * input, output and errors redirected, and a polling wait that keeps the event loop turning.
 */
#include "platform/widgets/local_server_start.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace orv::platform {

LocalServerPlatform qtLocalServerPlatform(std::string outputFile, long long* startedPid) {
    LocalServerPlatform p;
    p.startDetached = [outputFile, startedPid](const std::string& program, const std::vector<std::string>& args,
                                   std::string& error) {
        QProcess proc;
        proc.setProgram(QString::fromStdString(program));
        QStringList list;
        for (const auto& a : args) list << QString::fromStdString(a);
        proc.setArguments(list);
        // The detached server reads end of file at once instead of waiting on a terminal.
        proc.setStandardInputFile(QProcess::nullDevice());
        if (outputFile.empty()) {
            proc.setStandardOutputFile(QProcess::nullDevice());
            proc.setStandardErrorFile(QProcess::nullDevice());
        } else {
            proc.setStandardOutputFile(QString::fromStdString(outputFile), QIODevice::Append);
            proc.setStandardErrorFile(QString::fromStdString(outputFile), QIODevice::Append);
        }
        qint64 pid = 0;
        // On success the process keeps running after proc is destroyed; its id is reported when a
        // pointer was given.
        if (proc.startDetached(&pid)) {
            if (startedPid) *startedPid = pid;
            return true;
        }
        error = proc.errorString().toStdString();
        return false;
    };
    p.waitUntil = [](int timeoutMs, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        // done is checked before the clock, so a condition met at the deadline still counts. With
        // a 1000 ms timeout there are about 40 probes, 25 ms apart.
        for (;;) {
            if (done()) return true;
            if (t.elapsed() >= timeoutMs) return false;
            // Serve events between probes so the window stays alive.
            QEventLoop loop;
            QTimer::singleShot(25, &loop, &QEventLoop::quit);
            loop.exec();
        }
    };
    return p;
}

}  // namespace orv::platform
