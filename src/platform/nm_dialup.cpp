/*
 * Runs nmcli with argument lists to list, bring up and take down dial-up connections for the
 * DialUp interface. Every call goes through run(), which looks up the program, starts it, waits in
 * a nested event loop until it ends or the timeout passes, and returns the exit code and captured
 * output. dialUpNames parses the terse output and keeps only dial-up types. dial and hangUp turn a
 * Run into a DialResult through resultOf.
 */
#include "platform/nm_dialup.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace orv::platform {

NmcliDialUp::NmcliDialUp(QString program) : program_(std::move(program)) {}

QString NmcliDialUp::program() const {
    // An empty program_ means a PATH search on every call; the result is empty when nmcli is not
    // found there.
    return program_.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("nmcli")) : program_;
}

bool NmcliDialUp::available() const { return !program().isEmpty(); }

NmcliDialUp::Run NmcliDialUp::run(const QStringList& args, int timeoutMs) const {
    Run r;
    const QString exe = program();
    // With no program the Run stays at started false and exitCode -1.
    if (exe.isEmpty()) return r;
    QProcess p;
    // Messages in the user's language are fine; the parsed output is terse and fixed.
    p.start(exe, args);
    if (!p.waitForStarted(5000)) {
        r.err = p.errorString().toStdString();
        return r;
    }
    r.started = true;
    // The window stays alive while a connection is brought up.
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // exec is skipped when the process has already ended, since no finished signal would come to
    // quit the loop and it would wait for the timeout.
    if (p.state() != QProcess::NotRunning) loop.exec();
    // Still running here means the single-shot timer quit the loop.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        r.err = "nmcli antwortet nicht.";
        return r;
    }
    // A crash reports -1, so resultOf treats it as a failure.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).toStdString();
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed().toStdString();
    return r;
}

std::vector<std::string> NmcliDialUp::dialUpNames(bool activeOnly) {
    QStringList args{QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("NAME,TYPE"),
                     QStringLiteral("connection"), QStringLiteral("show")};
    if (activeOnly) args << QStringLiteral("--active");
    const Run r = run(args, 15000);
    std::vector<std::string> out;
    // A failed or unstarted nmcli yields an empty list, the same as having no dial-up connections.
    if (!r.started || r.exitCode != 0) return out;
    for (const NmConnection& c : parseNmcliConnections(r.out))
        if (isDialUpType(c.type)) out.push_back(c.name);
    return out;
}

std::vector<std::string> NmcliDialUp::entries() { return dialUpNames(false); }

std::vector<std::string> NmcliDialUp::active() { return dialUpNames(true); }

namespace {
DialResult resultOf(bool started, int exitCode, const std::string& err, const char* fallback) {
    // Example: started with exit code 4 and empty stderr gives false with the fallback text; a
    // non-empty stderr is passed on instead.
    if (started && exitCode == 0) return {true, {}};
    return {false, err.empty() ? std::string(fallback) : err};
}
}  // namespace

DialResult NmcliDialUp::dial(const std::string& name) {
    if (!available()) return {false, kDialUpUnavailable};
    // The 100 s process timeout is longer than nmcli's own 90 s wait, so nmcli can report its
    // timeout itself before the process is killed.
    const Run r = run({QStringLiteral("--wait"), QStringLiteral("90"), QStringLiteral("connection"),
                       QStringLiteral("up"), QStringLiteral("id"), QString::fromStdString(name)},
                      100000);
    return resultOf(r.started, r.exitCode, r.err, "Verbindung konnte nicht aufgebaut werden.");
}

DialResult NmcliDialUp::hangUp(const std::string& name) {
    if (!available()) return {false, kDialUpUnavailable};
    const Run r = run({QStringLiteral("connection"), QStringLiteral("down"), QStringLiteral("id"),
                       QString::fromStdString(name)},
                      30000);
    return resultOf(r.started, r.exitCode, r.err, "Verbindung konnte nicht beendet werden.");
}

}  // namespace orv::platform
