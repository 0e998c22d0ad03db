#pragma once
// DialUp through NetworkManager: `nmcli` (found on PATH) with argument lists,
// never a shell. Connecting waits up to 90 s with the event loop running.
#include <QString>
#include <QStringList>

#include "net/dialup.h"

namespace orv::platform {

class NmcliDialUp : public DialUp {
public:
    // `program` empty: "nmcli" searched on PATH at every use.
    explicit NmcliDialUp(QString program = {});

    bool available() const override;
    std::vector<std::string> entries() override;
    std::vector<std::string> active() override;
    DialResult dial(const std::string& name) override;
    DialResult hangUp(const std::string& name) override;

private:
    struct Run {
        bool started = false;
        int exitCode = -1;
        std::string out, err;
    };
    QString program() const;
    Run run(const QStringList& args, int timeoutMs) const;
    std::vector<std::string> dialUpNames(bool activeOnly);

    QString program_;
};

}  // namespace orv::platform
