/*
 * Computes and stores the monthly reports and annual results of every plant in the store by
 * running the client's evaluation against the server protocol inside this process.
 * InProcessTransport runs the bytes the link sends through a FrameAssembler, hands each complete
 * frame to Protocol::handle with a session already logged in at level 1, and queues the replies.
 * InProcessPump passes that queue to the link's listener whenever the link waits, and NoTimer only
 * records start and stop, so no timeout fires. storeDemoResults connects a ServerLink through
 * these, then goes year by year through each plant with a numbered id, counting what was stored.
 */
#include "demo/demo_results.h"

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "annual/annual_run.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/plant_model.h"
#include "monthly/month_run.h"
#include "net/assembler.h"
#include "net/link.h"
#include "server/protocol.h"

namespace orv::server {

namespace {

// The client's byte stream handed straight to the protocol: every request
// frame is answered at once, the replies wait until the link reads them.
class InProcessTransport : public Transport {
public:
    // The session starts logged in at level 1 under the given user, so requests are handled with
    // that user's rights and no login exchange takes place.
    InProcessTransport(Protocol& protocol, const std::string& user) : protocol_(protocol), assembler_(kMaxRequestPayload) {
        session_.loggedIn = true;
        session_.user = user;
        session_.level = 1;
        session_.address = "demo";
    }
    void setListener(TransportListener* listener) override { listener_ = listener; }
    // Host and port are ignored: connecting only sets the flag and reports success to the listener
    // with 0.
    void connectTo(const std::string&, std::uint16_t) override {
        connected_ = true;
        if (listener_) listener_->onConnected(0);
    }
    State state() const override { return connected_ ? State::Connected : State::Closed; }
    // A call may carry part of a frame or several frames, and the assembler keeps incomplete bytes
    // between calls. On an assembly error the call returns false and none of the frames it
    // produced are handled.
    bool send(std::span<const std::uint8_t> bytes) override {
        if (!connected_) return false;
        std::vector<Frame> frames;
        if (assembler_.feed(bytes, frames) != AssemblyError::None) return false;
        for (const Frame& f : frames) {
            const HandleResult r = protocol_.handle(session_, f);
            // Replies are appended in frame order, so the link reads them in the order its
            // requests went out.
            pending_.insert(pending_.end(), r.reply.begin(), r.reply.end());
        }
        return true;
    }
    // Closing drops unread replies and partial frame bytes, so a later connect starts from an
    // empty stream.
    void close() override {
        connected_ = false;
        pending_.clear();
        assembler_.reset();
    }
    void receiveAwhile() override { deliver(); }
    // Hands the waiting replies to the link; false when there were none.
    bool deliver() {
        if (pending_.empty() || !listener_) return false;
        // The queue is copied and cleared before the listener runs, so replies that the listener's
        // own requests produce stay queued for the next deliver instead of being cleared.
        const std::vector<std::uint8_t> bytes(pending_.begin(), pending_.end());
        pending_.clear();
        listener_->onReceived(bytes);
        return true;
    }

private:
    Protocol& protocol_;
    Session session_;
    FrameAssembler assembler_;
    TransportListener* listener_ = nullptr;
    bool connected_ = false;
    std::deque<std::uint8_t> pending_;
};

// A timer that can never fire: makeTimer discards the callback, so no wait in this process ends by
// timeout.
class NoTimer : public Timer {
public:
    void start() override { active_ = true; }
    void stop() override { active_ = false; }
    bool active() const override { return active_; }

private:
    bool active_ = false;
};

// Nothing to wait for: a reply is there as soon as its request went out.
class InProcessPump : public EventPump {
public:
    explicit InProcessPump(InProcessTransport& transport) : transport_(transport) {}
    // Stops as soon as the condition holds or nothing is pending, so a wait for a reply that never
    // comes returns at once instead of blocking.
    void runUntil(const std::function<bool()>& done) override {
        while (!done() && transport_.deliver()) {
        }
    }
    std::unique_ptr<Timer> makeTimer(int, std::function<void()>) override { return std::make_unique<NoTimer>(); }

private:
    InProcessTransport& transport_;
};

// Reads the number after "@_ANL", e.g. "@_ANL2" gives 2. An id without that prefix or without
// digits after it gives 0, and the caller skips such plants.
int plantNumberOf(const std::string& id) {
    const std::string prefix = "@_ANL";
    if (id.rfind(prefix, 0) != 0) return 0;
    try {
        return std::stoi(id.substr(prefix.size()));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

DemoResults storeDemoResults(Store& store, const std::string& user, std::int64_t today, const std::string& workDir) {
    DemoResults done;
    SystemClock clock;
    Protocol protocol(store, clock);
    InProcessTransport transport(protocol, user);
    InProcessPump pump(transport);
    ScriptedPrompter prompter;  // no person: every question is answered No
    MessageLog log;
    ServerLink link(transport, pump, prompter, log, clock);
    link.session().setServer("localhost");
    link.settings().programDir = workDir;
    link.settings().fastStop = true;
    // If the link cannot connect, both counts stay zero.
    if (link.ConnectToServer(2) != 0) return done;

    const CivilDate now = decodeDate(static_cast<double>(today));
    for (const PlantInfo& info : store.plants()) {
        const int number = plantNumberOf(info.id);
        if (number < 1) continue;
        ModelEnv env;
        env.server = &link;
        env.prompter = &prompter;
        env.session = &link.session();
        env.programDir = workDir;
        env.quittiereWechsel = false;
        PlantModel model(env);
        model.setPlant(number);
        link.session().setPlant(info.id);
        // Plants whose names and groups fail to load or whose data range cannot be refreshed are
        // skipped without counting.
        if (model.Init_Names_und_Groups() != 0 || !model.refreshDataRange()) continue;
        const int firstYear = decodeDate(static_cast<double>(info.firstDay)).year;
        const bool pumping = model.settings().pumpstation;
        for (int year = firstYear; year <= now.year; ++year) {
            // A pumping station keeps no monthly reports; its year is its statistics.
            const int lastMonth = pumping ? 0 : year < now.year ? 12 : now.month - 1;
            for (int month = 1; month <= lastMonth; ++month) {
                MonthRunRequest req;
                req.month = month;
                req.year = year;
                req.mode = EvalMode::BatchAll;
                req.store = true;
                req.settingsReadOnly = true;  // the plant's settings stay as generated
                req.prompter = &prompter;
                done.months += runMonthReport(model, req).stored ? 1 : 0;
            }
            // The current year is unfinished, so it gets no annual result. The break also ends the
            // loop there.
            if (year == now.year) break;
            LinkAnnualServer annualServer(link, model);
            AnnualRunRequest req;
            req.year = year;
            // Missing monthly data is ignored for pumping stations because they have no monthly
            // reports at all.
            req.options.ignoreMissing = pumping;
            req.printed = true;
            req.mode = EvalMode::BatchAll;
            req.prompter = &prompter;
            done.years += runAnnualReport(model, annualServer, req).stored ? 1 : 0;
        }
    }
    return done;
}

}  // namespace orv::server
