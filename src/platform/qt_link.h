#pragma once
// Qt implementations of the link seams: the socket on QTcpSocket, the event
// pump on the Qt event loop, timers on QTimer. Needs a QCoreApplication.
#include <memory>

#include "net/transport.h"

class QTcpSocket;

namespace orv::platform {

// Creates the process's QCoreApplication when none exists yet (CLI, tests).
void ensureCoreApplication();

class QtTcpTransport : public Transport {
public:
    QtTcpTransport();
    ~QtTcpTransport() override;
    void setListener(TransportListener* listener) override { listener_ = listener; }
    void connectTo(const std::string& host, std::uint16_t port) override;
    State state() const override;
    bool send(std::span<const std::uint8_t> bytes) override;
    void close() override;

private:
    void readAll();
    void wire();
    std::unique_ptr<QTcpSocket> socket_;
    TransportListener* listener_ = nullptr;
    bool connecting_ = false;
    bool closing_ = false;
    int lastError_ = 0;
};

class QtEventPump : public EventPump {
public:
    void runUntil(const std::function<bool()>& done) override;
    std::unique_ptr<Timer> makeTimer(int intervalMs, std::function<void()> onTick) override;
    bool terminating() const override;
};

// A socket error as the Windows socket error number users know from the log.
int socketErrorCode(int qtSocketError);

}  // namespace orv::platform
