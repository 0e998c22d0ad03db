// The reply wait inside a window: a key, a click or a window's timer that
// arrives while a request waits is held, and delivered once the reply is
// handled; what it starts then (another request) runs normally.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/log.h"
#include "core/prompter.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "platform/widgets/german_ui.h"
#include "support/test_server.h"

namespace orv::platform {
namespace {

// Runs `atStart` once, at the first turn of the first wait.
class PostingPump : public QtEventPump {
public:
    // Set by the test before a request; cleared on first use.
    std::function<void()> atStart;
    void runUntil(const std::function<bool()>& done) override {
        // Wraps the wait's done check, so the stimulus is posted from inside the wait while the
        // link is waiting for its reply.
        QtEventPump::runUntil([&] {
            // std::exchange clears atStart before the old function is called, so it runs only once
            // even if a later or nested wait calls runUntil again.
            if (atStart) std::exchange(atStart, nullptr)();
            return done();
        });
    }
};

// What each stimulus left behind.
struct Probe {
    // Set when the widget or timer handler finally runs.
    bool delivered = false;
    // Records link.waiting() at delivery; it must be false, meaning the input arrived only after
    // the reply was handled.
    bool deliveredWhileWaiting = false;
    // The result of a request started from inside the handler, which must succeed once the outer
    // wait is over.
    bool innerRequestOk = false;
};

struct Stimulus {
    // Also becomes the suffix of the parameterised test's name.
    const char* name;
    // Prepares the widgets and returns what to post at the start of the wait.
    std::function<std::function<void()>(ServerLink&, QWidget&, Probe&)> arm;
};

class ReplyWaitTest : public ::testing::TestWithParam<Stimulus> {
protected:
    // One demo server serves every stimulus; it is created once and deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        ensureWidgetsApplication();
        server_ = new testing::TestServer(testing::TestServerOptions{.demo = true});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static testing::TestServer* server_;
};

testing::TestServer* ReplyWaitTest::server_ = nullptr;

// A single data request with the link's journal date, used both as the request being waited on and
// as the request a handler starts.
ServerReply dataInfo(ServerLink& link) {
    return link.send({"DI", "@_ANL1", link.journalDate(), "", {}});
}

const Stimulus kStimuli[] = {
    {"KeyIntoField",
     [](ServerLink& link, QWidget& window, Probe& p) -> std::function<void()> {
         auto* field = new QLineEdit(&window);
         QObject::connect(field, &QLineEdit::textChanged, [&link, &p] {
             p.delivered = true;
             p.deliveredWhileWaiting = link.waiting();
         });
         // The events are posted, not sent, so they sit in the queue while the reply wait runs.
         return [field] {
             QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
             QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
         };
     }},
    {"ClickStartsRequest",
     [](ServerLink& link, QWidget& window, Probe& p) -> std::function<void()> {
         auto* button = new QPushButton("Lesen", &window);
         button->resize(80, 30);
         QObject::connect(button, &QPushButton::clicked, [&link, &p] {
             p.delivered = true;
             p.deliveredWhileWaiting = link.waiting();
             p.innerRequestOk = dataInfo(link).ok();
         });
         return [button] {
             // Press and release at (10, 10) fall inside the 80 x 30 button, so Qt turns them into
             // a click; the release carries NoButton as the state after the release.
             const QPointF at(10, 10);
             const QPointF global = button->mapToGlobal(at);
             QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                                 Qt::LeftButton, Qt::NoModifier));
             QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
         };
     }},
    {"WindowTimerStartsRequest",
     [](ServerLink& link, QWidget& window, Probe& p) -> std::function<void()> {
         auto* timer = new QTimer(&window);
         timer->setSingleShot(true);
         QObject::connect(timer, &QTimer::timeout, [&link, &p] {
             p.delivered = true;
             p.deliveredWhileWaiting = link.waiting();
             p.innerRequestOk = dataInfo(link).ok();
         });
         // A zero-delay single-shot timer fires on the next turn of the event loop, which here
         // falls inside the wait.
         return [timer] { timer->start(0); };
     }},
};

TEST_P(ReplyWaitTest, InputWaitsForTheReply) {
    QtTlsTransport transport;
    PostingPump pump;
    ScriptedPrompter prompter;
    MessageLog log;
    ServerLink link(transport, pump, prompter, log);
    link.session().setServer(server_->host());
    link.session().setPort(server_->port());
    link.settings().fastStop = true;
    ASSERT_TRUE(dataInfo(link).ok());  // connected: the next wait is the reply's alone

    QWidget window;
    Probe probe;
    // The stimulus is armed before the window is shown, and is posted only at the first turn of
    // the next wait.
    pump.atStart = GetParam().arm(link, window, probe);
    window.resize(200, 100);
    window.show();

    // The outer request: its first wait turn posts the stimulus.
    const ServerReply reply = dataInfo(link);
    ASSERT_TRUE(reply.ok());
    EXPECT_FALSE(probe.delivered) << "input reached the window inside the wait";
    // Once the wait is over, processing the queue delivers what was held.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.delivered);
    EXPECT_FALSE(probe.deliveredWhileWaiting);
    // The key stimulus starts no request, so innerRequestOk is checked only for the click and the
    // timer.
    if (std::string(GetParam().name) != "KeyIntoField") {
        EXPECT_TRUE(probe.innerRequestOk);
    }
    // No log line may report a request as still running, so the inner request did not overlap the
    // outer one.
    for (const std::string& line : log.lines()) EXPECT_EQ(std::string::npos, line.find("läuft noch")) << line;
    // After the reply and the delivered input, nothing is still held for a wait.
    EXPECT_FALSE(holdingForWait());
}

// Each instantiation is named after its stimulus, for example
// Stimuli/ReplyWaitTest.InputWaitsForTheReply/KeyIntoField.
INSTANTIATE_TEST_SUITE_P(Stimuli, ReplyWaitTest, ::testing::ValuesIn(kStimuli),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace orv::platform
