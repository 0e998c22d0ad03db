// The desktop client against the demo server, offscreen: the cold start (the
// window built until the start day is painted, with its round trips counted)
// and a day change (">" or "<": "HR" + "DR", formulas, rebuild, paint) beside
// two raw blocking "DR" round trips, the floor of a day change. Benchmarks are
// built by the `default` preset (ORV_BUILD_BENCH), not under the sanitizers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/form1.h"
#include "core/bytes.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "journal/ui/journal_page.h"
#include "net/link.h"
#include "platform/widgets/german_ui.h"
#include "support/pingpong.h"
#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;

orv::testing::TestServer& demoServer() {
    static orv::testing::TestServer server({.demo = true});
    return server;
}

void ensureApp() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    orv::platform::ensureWidgetsApplication();
}

// A program directory past its first start.
fs::path freshDir(int n) {
    auto p = fs::temp_directory_path() / ("orv_app_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    fs::remove_all(p);
    fs::create_directories(p);
    std::ofstream(p / "ORVENTIX.INI", std::ios::binary)
        << "[Security]\r\nPASS1=OK\r\n[Programm]\r\nTips=Nein\r\nStartverschiebung=30\r\n";
    return p;
}

// One running client window; the round trips it made are counted.
struct Client {
    explicit Client(const fs::path& dir) : d(dir.string() + "/"), config(d, d), marker(d) {
        orv::runStartChecks(config, marker, prompter, {});
        orv::AppOptions o;
        o.server = demoServer().host();
        o.port = demoServer().port();
        form = std::make_unique<orv::TForm1>(config, marker, prompter, o);
        auto& busy = form->link().callbacks().busy;
        busy = [this, inner = busy](bool on) {
            if (on) ++roundTrips;
            if (inner) inner(on);
        };
    }
    bool start() {
        if (!form->create()) return false;
        form->firstShow();
        form->resize(1280, 800);
        form->show();
        paint();
        return true;
    }
    void paint() {
        form->journalPage().list()->repaint();
        QApplication::processEvents();
    }
    std::string d;
    orv::ScriptedPrompter prompter;
    orv::ProgramConfig config;
    orv::InstanceMarker marker;
    std::unique_ptr<orv::TForm1> form;
    long roundTrips = 0;
};

// Runs `body` on a started client in a fresh program directory, removed afterwards.
template <class Body>
void withStartedClient(benchmark::State& state, Body body) {
    ensureApp();
    const fs::path dir = freshDir(0);
    {
        Client c(dir);
        if (c.start())
            body(c);
        else
            state.SkipWithError("start failed");
    }
    fs::remove_all(dir);
}

void BM_ColdStart(benchmark::State& state) {
    ensureApp();
    demoServer();
    int n = 0;
    long trips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = freshDir(++n);
        orv::messageLog().reset();
        state.ResumeTiming();
        {
            Client c(dir);
            if (!c.start()) {
                state.SkipWithError("start failed");
                break;
            }
            trips += c.roundTrips;
            state.PauseTiming();
        }
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["round_trips"] = benchmark::Counter(static_cast<double>(trips) / std::max<double>(1, n));
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    long paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// /0: the day change paints what it changed (the list's lines, calendar, date):
// the updates it scheduled are carried out by the event loop, as in the program;
// list_paints proves the list was painted every time.
// /1: and the whole list widget repainted by force on top (frame, scroll bars and,
// the list not being opaque, the page beneath it), which a day change does not
// need; the figure measured before.
void BM_DayChange(benchmark::State& state) {
    withStartedClient(state, [&](Client& c) {
        const bool forced = state.range(0) == 1;
        PaintCounter counter;
        c.form->journalPage().list()->viewport()->installEventFilter(&counter);
        int delta = 1;
        const long before = c.roundTrips;
        for (auto _ : state) {
            c.form->journalPage().step(delta);  // ">" then "<", so the day stays inside the data
            if (forced)
                c.paint();
            else
                QApplication::processEvents();
            delta = -delta;
            orv::messageLog().reset();
        }
        const double n = std::max<double>(1, static_cast<double>(state.iterations()));
        state.counters["round_trips"] = benchmark::Counter(static_cast<double>(c.roundTrips - before) / n);
        state.counters["list_paints"] = benchmark::Counter(static_cast<double>(counter.paints) / n);
    });
}
BENCHMARK(BM_DayChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor of the painted figure: a bare QListWidget of the same size and font
// with the same lines, each line's text replaced (as a day change does) and its
// lines painted, without the journal, its delegate, the other widgets or the link.
void BM_BareListRepaint(benchmark::State& state) {
    withStartedClient(state, [&](Client& c) {
        QListWidget* journal = c.form->journalPage().list();
        QStringList texts[2];
        for (int day = 0; day < 2; ++day) {
            for (const auto& l : c.form->view().lines()) texts[day] << QString::fromStdString(l.text);
            c.form->journalPage().step(1);
        }
        c.form->hide();
        QListWidget bare;
        bare.setUniformItemSizes(true);
        bare.setFont(journal->font());
        bare.resize(journal->size());
        bare.addItems(texts[0]);
        bare.show();
        QApplication::processEvents();
        PaintCounter counter;
        bare.viewport()->installEventFilter(&counter);
        int day = 1;
        for (auto _ : state) {
            for (int i = 0; i < bare.count(); ++i) bare.item(i)->setText(texts[day][i]);
            bare.viewport()->repaint();
            day = 1 - day;
        }
        state.counters["list_paints"] =
            benchmark::Counter(static_cast<double>(counter.paints) / std::max<double>(1, static_cast<double>(state.iterations())));
    });
}
BENCHMARK(BM_BareListRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same with the window hidden: the reads, formulas and the list's texts
// without painting, to tell the window's painting from the rest.
void BM_DayChangeUnpainted(benchmark::State& state) {
    withStartedClient(state, [&](Client& c) {
        c.form->hide();
        int delta = 1;
        const bool viewOnly = state.range(0) == 1;  // the view alone: reads and formulas
        for (auto _ : state) {
            if (viewOnly)
                c.form->view().stepDay(delta);
            else
                c.form->journalPage().step(delta);
            delta = -delta;
            orv::messageLog().reset();
        }
    });
}
BENCHMARK(BM_DayChangeUnpainted)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Two blocking "DR" round trips on one connection: the floor of a day change.
void BM_TwoRawDayReads(benchmark::State& state) {
    const orv::CivilDate t = orv::decodeDate(std::floor(orv::clock().now()) - 30);
    const auto request = orv::encodeFrame(
        orv::requestHeader("DR", "@_ANL1", orv::formatDate(orv::encodeDate(t.year, t.month, t.day)), {}, {}), {});
    const std::size_t replySize = orv::kFrameHeaderSize + orv::kDayRecordSize;
    const int fd = orv::testing::connectLoopback(demoServer().port());
    if (fd < 0) {
        state.SkipWithError("connect");
        return;
    }
    std::vector<std::uint8_t> reply(replySize);
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i)
            if (!orv::testing::sendAll(fd, request.data(), request.size()) ||
                !orv::testing::recvAll(fd, reply.data(), reply.size())) {
                state.SkipWithError("round trip failed");
                break;
            }
    }
    ::close(fd);
}
BENCHMARK(BM_TwoRawDayReads)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
