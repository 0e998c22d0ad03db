// The annual computation over a demo year: Jahr_berechnen alone in memory, and
// the whole run (preparation with "RJ", "RX", "RM", then the computation)
// through the command link against orventix-server on loopback, beside the
// same 26 requests sent by a blocking raw client.
//
// BM_AnnualRunThroughTheLink/0 is the whole run, /1 the preparation alone.
// Beyond the wire the run checks each fetched month file against the reply,
// writes "JAHRDAT.ZZZ", "_TEMP1.BDV" and the DaBay file, and computes the year.
#include <benchmark/benchmark.h>

#include <QTcpSocket>

#include <array>
#include <filesystem>
#include <memory>

#include "annual/annual_cells.h"
#include "annual/annual_pages.h"
#include "annual/annual_run.h"
#include "core/recording_canvas.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "core/clock.h"
#include "core/dates.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "monthly/demo_month.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace {

namespace fs = std::filesystem;
using orv::testing::DemoPlantInMemory;

constexpr int kYear = 2012;

struct DemoYear {
    orv::server::DemoServer demo = orv::server::buildDemo(orv::clock().now());
    DemoPlantInMemory plant{demo.plants.at(0)};
    orv::AnnualSettings settings;
    std::vector<orv::DayRecord> year;
    std::array<std::vector<orv::DayRecord>, 13> months;
    std::array<orv::MonthOverviewRecord, 13> records;

    DemoYear() {
        settings = orv::readAnnualSettings(plant.limits, plant.settings, plant.roles, plant.view,
                                           [](const std::string&) {}, [](const std::string&) {});
        for (int m = 1; m <= 12; ++m) {
            auto& mf = months[static_cast<std::size_t>(m)];
            mf = plant.month(m, kYear);
            year.insert(year.end(), mf.begin(), mf.end());
            orv::EvalIO io(orv::EvalMode::BatchAll, nullptr, nullptr, nullptr);
            records[static_cast<std::size_t>(m)] = orv::Monat_Auswerten(plant.input(mf, m, kYear), io).record;
        }
    }
};

const DemoYear& demoYear() {
    static const DemoYear y;
    return y;
}

void BM_AnnualComputation(benchmark::State& state) {
    const DemoYear& d = demoYear();
    orv::AnnualInput in;
    in.year = kYear;
    in.settings = &d.settings;
    in.catalogue = &d.plant.view;
    in.rangeKnown = true;
    in.firstDate = orv::encodeDate(2010, 1, 1);
    in.lastDate = orv::clock().now();
    in.yearDays = std::span<const orv::DayRecord>(d.year);
    for (int m = 1; m <= 12; ++m) {
        in.months[static_cast<std::size_t>(m)].records = std::span<const orv::DayRecord>(d.months[static_cast<std::size_t>(m)]);
        in.months[static_cast<std::size_t>(m)].overview = d.records[static_cast<std::size_t>(m)];
    }
    for (auto _ : state) {
        orv::EvalIO io(orv::EvalMode::BatchSingle, nullptr, nullptr, nullptr);
        auto out = orv::Jahr_berechnen(in, io);
        benchmark::DoNotOptimize(out.annual);
    }
}
BENCHMARK(BM_AnnualComputation)->Unit(benchmark::kMillisecond);

// The report drawn from memory: the figures of the demo year computed once.
const orv::AnnualReportData& reportData() {
    static const orv::AnnualReportData data = [] {
        const DemoYear& d = demoYear();
        orv::AnnualInput in;
        in.year = kYear;
        in.settings = &d.settings;
        in.catalogue = &d.plant.view;
        in.rangeKnown = true;
        in.firstDate = orv::encodeDate(2010, 1, 1);
        in.lastDate = orv::clock().now();
        in.yearDays = std::span<const orv::DayRecord>(d.year);
        for (int m = 1; m <= 12; ++m) {
            in.months[static_cast<std::size_t>(m)].records =
                std::span<const orv::DayRecord>(d.months[static_cast<std::size_t>(m)]);
            in.months[static_cast<std::size_t>(m)].overview = d.records[static_cast<std::size_t>(m)];
        }
        orv::EvalIO io(orv::EvalMode::BatchAll, nullptr, nullptr, nullptr);
        static const orv::AnnualOutput out = orv::Jahr_berechnen(in, io);
        static const orv::AnnualOptions options;
        std::vector<orv::JparmRow> rows;
        const auto& bytes = d.demo.plants.at(0).files.at("JPARM32.BDV");
        for (std::size_t at = 0; at + orv::kJparmRowSize <= bytes.size(); at += orv::kJparmRowSize)
            rows.push_back(orv::decodeJparmRow(std::span<const std::uint8_t>(bytes).subspan(at, orv::kJparmRowSize)));
        const orv::AnnualCellInput cin{&out, &options, &d.plant.view, &d.settings.roles, kYear, nullptr};
        orv::AnnualReportData r;
        r.year = kYear;
        r.head.plantName = "Musterstadt";
        r.head.district = "Musterland";
        r.columns = orv::annualColumns(rows, cin);
        r.effluent = orv::effluentBlock(cin, d.settings.month.levelTables, [](const std::string&) {});
        return r;
    }();
    return data;
}

// One screen page on the recording canvas: what a repaint while resizing costs
// without the fonts (target: under 2 ms).
void BM_AnnualPageFromMemory(benchmark::State& state) {
    const orv::AnnualReportData& data = reportData();
    const int pages = orv::annualPrintPages(static_cast<int>(data.columns.size()), 8, true);
    orv::RecordingCanvas canvas;
    for (auto _ : state) {
        canvas.clear();
        benchmark::DoNotOptimize(orv::drawAnnualPage(canvas, data, 1, pages, 8, {false, 8, 1.0}));
    }
}
BENCHMARK(BM_AnnualPageFromMemory)->Unit(benchmark::kMicrosecond);

// The whole printout of the demo year into a PDF file, from memory (target: under 1 s).
void BM_AnnualPdfFromMemory(benchmark::State& state) {
    if (!orv::platform::ensureGuiApplication()) {
        state.SkipWithError("no GUI application");
        return;
    }
    const orv::AnnualReportData& data = reportData();
    const std::string path = (fs::temp_directory_path() / "orv_annual_bench.pdf").string();
    for (auto _ : state) {
        orv::platform::PdfDocument pdf(path, orv::Orientation::Landscape, "Jahresbericht");
        orv::printAnnualReport(pdf.canvas(), data, orv::AnnualLayout{});
        benchmark::DoNotOptimize(pdf.finish());
    }
    std::error_code ec;
    fs::remove(path, ec);
}
BENCHMARK(BM_AnnualPdfFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The twelve monthly records of the year, as an operator's server holds them.
void storeMonthRecords(const orv::testing::TestServer& s) {
    orv::testing::WireClient wire(s.host(), s.port());
    wire.login(s.options().adminName, s.options().adminPassword);
    for (int m = 1; m <= 12; ++m) {
        const auto bytes = orv::encodeMonthOverviewRecord(demoYear().records[static_cast<std::size_t>(m)]);
        wire.request("WM", "@_ANL1", orv::formatDate(orv::encodeDate(kYear, m, 1)), {}, bytes);
    }
}

// The demo server with the twelve monthly records of the year stored.
orv::testing::TestServer& server() {
    static orv::testing::TestServer s({.demo = true});
    static const bool stored = (storeMonthRecords(s), true);
    (void)stored;
    return s;
}

// The same store served without TLS by the server built without it (bench/net);
// the records go in through a TLS server on its directory before it starts.
orv::testing::TestServer& plainServer() {
    static orv::testing::TestServer s({.demo = true, .start = false, .program = "orventix-server-plain"});
    static const bool started = [] {
        {
            orv::testing::TestServer filler({.sameStoreAs = &s});
            storeMonthRecords(filler);
        }
        s.start();
        return true;
    }();
    (void)started;
    return s;
}

// The link over plain TCP, for this bench only: what the same run costs
// without TLS, against orventix-server built without it (bench/net). The
// program itself has no plain mode. Errors only end the connection.
class PlainTransport final : public orv::Transport {
public:
    PlainTransport() {
        QObject::connect(&socket_, &QTcpSocket::connected, [this] {
            socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            state_ = State::Connected;
            if (listener_) listener_->onConnected(0);
        });
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { deliver(); });
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::SocketTimeoutError || state_ == State::Closed) return;
            const bool connecting = state_ == State::Connecting;
            close();
            if (!listener_) return;
            if (connecting) listener_->onConnected(static_cast<int>(e) + 1);
            else listener_->onClosed(0);
        });
    }
    void setListener(orv::TransportListener* listener) override { listener_ = listener; }
    void connectTo(const std::string& host, std::uint16_t port) override {
        state_ = State::Connecting;
        socket_.connectToHost(QString::fromStdString(host), port);
    }
    State state() const override { return state_; }
    bool send(std::span<const std::uint8_t> bytes) override {
        if (state_ != State::Connected) return false;
        const auto n = socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        socket_.flush();
        return n == static_cast<qint64>(bytes.size());
    }
    void close() override {
        state_ = State::Closed;
        socket_.abort();
    }
    void receiveAwhile() override {
        if (state_ == State::Connected) socket_.waitForReadyRead(5);
    }

private:
    void deliver() {
        std::array<char, 8000> chunk;
        while (state_ == State::Connected && socket_.bytesAvailable() > 0) {
            const qint64 n = socket_.read(chunk.data(), static_cast<qint64>(chunk.size()));
            if (n <= 0) break;
            if (listener_)
                listener_->onReceived(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()),
                                                static_cast<std::size_t>(n)));
        }
    }

    QTcpSocket socket_;
    orv::TransportListener* listener_ = nullptr;
    State state_ = State::Closed;
};

// Arg 0: the whole run over TLS, 1: its preparation alone, 2: the whole run
// over plain TCP (the share of TLS is the difference to 0).
void BM_AnnualRunThroughTheLink(benchmark::State& state) {
    const bool plain = state.range(0) == 2;
    orv::testing::TestServer& srv = plain ? plainServer() : server();
    orv::platform::ensureCoreApplication();
    const fs::path dir = fs::temp_directory_path() / ("orv-annual-bench-" + std::to_string(srv.port()));
    fs::create_directories(dir);
    std::unique_ptr<orv::Transport> connection;
    if (plain) connection = std::make_unique<PlainTransport>();
    else connection = std::make_unique<orv::platform::QtTlsTransport>();
    orv::Transport& transport = *connection;
    orv::platform::QtEventPump pump;
    orv::ScriptedPrompter prompter;
    orv::MessageLog log;
    orv::ServerLink link(transport, pump, prompter, log);
    link.session().setServer(srv.host());
    link.session().setPort(srv.port());
    link.settings().programDir = dir.string();
    orv::ModelEnv env;
    env.server = &link;
    env.prompter = &prompter;
    env.programDir = dir.string() + "/";
    env.session = &link.session();
    orv::PlantModel model(env);
    model.setPlant(1);
    link.setCurrentPlant("@_ANL1");
    if (model.Init_Names_und_Groups() != 0 || !model.refreshDataRange()) {
        state.SkipWithError("plant");
        return;
    }
    orv::LinkAnnualServer annualServer(link, model);
    orv::AnnualRunRequest req;
    req.year = kYear;
    const bool prepOnly = state.range(0) == 1;
    for (auto _ : state) {
        if (prepOnly) {
            orv::EvalIO io(orv::EvalMode::BatchSingle, nullptr, nullptr, nullptr);
            auto p = orv::Jahresbericht_vorbereiten(annualServer, kYear, false, {}, {}, env.programDir, io);
            benchmark::DoNotOptimize(p);
            continue;
        }
        const auto r = orv::runAnnualReport(model, annualServer, req);
        if (r.out.abort) {
            state.SkipWithError("aborted");
            break;
        }
        log.reset();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_AnnualRunThroughTheLink)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawAnnualRequests(benchmark::State& state) {
    orv::testing::TestServer& srv = server();
    orv::testing::WireClient wire(srv.host(), srv.port());
    auto first = [](int m, int y) { return orv::formatDate(orv::encodeDate(y, m, 1)); };
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes += wire.request("RJ", "@_ANL1", first(1, kYear - 1)).payload.size();
        bytes += wire.request("RJ", "@_ANL1", first(1, kYear)).payload.size();
        for (int m = 1; m <= 12; ++m)
            bytes += wire.request("RX", "@_ANL1", first(m, kYear), orv::monthFileName(srv.host(), "@_ANL1", m, kYear))
                         .payload.size();
        for (int m = 1; m <= 12; ++m) bytes += wire.request("RM", "@_ANL1", first(m, kYear)).payload.size();
    }
    // 365 day records and 12 monthly records per round: the requests were answered.
    if (bytes < state.iterations() * (365 * orv::kDayRecordSize + 12 * orv::kMonthOverviewRecordSize))
        state.SkipWithError("requests refused");
}
BENCHMARK(BM_RawAnnualRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 26 requests sent at once and the replies read as they come, by a
// blocking TLS client with no checks: the floor of the link's pipelined run
// on this machine without spinning for replies.
void BM_RawAnnualPipelined(benchmark::State& state) {
    orv::testing::TestServer& srv = server();
    orv::testing::WireClient wire(srv.host(), srv.port());
    auto first = [](int m, int y) { return orv::formatDate(orv::encodeDate(y, m, 1)); };
    std::vector<std::uint8_t> requests;
    auto add = [&requests](const std::string& command, const std::string& date, const std::string& name) {
        const auto frame = orv::encodeFrame(orv::requestHeader(command, "@_ANL1", date, name, {}), {});
        requests.insert(requests.end(), frame.begin(), frame.end());
    };
    add("RJ", first(1, kYear - 1), {});
    add("RJ", first(1, kYear), {});
    for (int m = 1; m <= 12; ++m) add("RX", first(m, kYear), orv::monthFileName(srv.host(), "@_ANL1", m, kYear));
    for (int m = 1; m <= 12; ++m) add("RM", first(m, kYear), {});
    std::size_t bytes = 0;
    for (auto _ : state) {
        wire.sendRaw(requests);
        for (int i = 0; i < 26; ++i) bytes += wire.readFrame().value().payload.size();
    }
    if (bytes < state.iterations() * (365 * orv::kDayRecordSize + 12 * orv::kMonthOverviewRecordSize))
        state.SkipWithError("requests refused");
}
BENCHMARK(BM_RawAnnualPipelined)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
