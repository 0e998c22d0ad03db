// Export of day values against the demo server over loopback, ten years
// (2012..2021) of every catalogue parameter:
//   BM_RawMonthRead    the floor: the 120 months fetched with "RX" and decoded
//   BM_DayReadDR       one blocking "DR" per day, as the original export read
//   BM_Export/<fmt>    the whole export in each format
//   BM_XlsxFromMemory  libxlsxwriter writing the same cells from memory (the
//                      .xlsx floor)
// Counter maxrss_kb is the process's peak resident size after the run; the
// one-month export runs first, so its figure is the baseline for the others.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "core/dates.h"
#include "core/prompter.h"
#include "export/day_export.h"
#include "model/plant_model.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;

// Times the export of day values from a demo server over the link for the decade kFrom..kTo,
// beside raw month fetches, per-day "DR" requests and an xlsx written from memory. One static
// Setup starts the server, opens the link, loads the plant's names and groups and collects every
// catalogue parameter that exists. All benchmarks share it, so its link, log and prompter carry
// state from one run to the next. runExport repeats exportDayValues on one job built from that
// list.
const double kFrom = orv::encodeDate(2012, 1, 1);
const double kTo = orv::encodeDate(2021, 12, 31);

// Members are initialised in declaration order, so the server is running before dir reads its
// port; link and model are built in the body because the link needs the transport, pump, prompter
// and log, and the model needs env filled first.
struct Setup {
    orv::testing::TestServer server{{.demo = true}};
    fs::path dir = fs::temp_directory_path() / ("orv_export_bench_" + std::to_string(server.port()));
    orv::platform::QtTlsTransport transport;
    orv::platform::QtEventPump pump;
    orv::ScriptedPrompter prompter;
    orv::MessageLog log;
    std::unique_ptr<orv::ServerLink> link;
    std::unique_ptr<orv::PlantModel> model;
    orv::ModelEnv env;
    std::vector<int> parameters;
    std::vector<std::string> names;

    Setup() {
        fs::create_directories(dir);
        link = std::make_unique<orv::ServerLink>(transport, pump, prompter, log);
        link->session().setServer(server.host());
        link->session().setPort(server.port());
        link->settings().programDir = dir.string() + "/";
        link->setCurrentPlant("@_ANL1");
        env.server = link.get();
        env.prompter = &prompter;
        env.programDir = dir.string() + "/";
        env.session = &link->session();
        model = std::make_unique<orv::PlantModel>(env);
        model->setPlant(1);
        model->Init_Names_und_Groups();
        // Indices 1..kMaxJournalIndex are probed; parameters and names grow together, so names[k]
        // belongs to parameters[k].
        for (int i = 1; i <= orv::kMaxJournalIndex; ++i)
            if (model->catalogue().exists(i)) {
                parameters.push_back(i);
                names.push_back(model->catalogue().name(i));
            }
    }
    ~Setup() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(dir, ec);
    }
};

Setup& setup() {
    // The core application is ensured before the first construction of Setup, whose Qt transport
    // and pump are built then; the function-local static is created once per process.
    orv::platform::ensureCoreApplication();
    static Setup s;
    return s;
}

void reportMemory(benchmark::State& state) {
    rusage u{};
    // ru_maxrss is the peak so far, not the current size.
    getrusage(RUSAGE_SELF, &u);
    state.counters["maxrss_kb"] = static_cast<double>(u.ru_maxrss);
}

void runExport(benchmark::State& state, orv::ExportFormat format, double from, double to) {
    Setup& s = setup();
    orv::ExportJob job;
    job.plant = "@_ANL1";
    job.from = from;
    job.to = to;
    job.parameters = s.parameters;
    job.names = s.names;
    job.options.format = format;
    job.path = (s.dir / orv::exportFileName(format)).string();
    for (auto _ : state) {
        const orv::ExportOutcome r = orv::exportDayValues(s.env, job);
        if (!r.complete) {
            const auto m = s.prompter.messages();
            // The reason carries the last prompter message and the last log line, each left empty
            // when there is none.
            const std::string why = "export incomplete: " + (m.empty() ? std::string() : m.back()) + " / " +
                                    (s.log.lines().empty() ? std::string() : s.log.lines().back());
            state.SkipWithError(why.c_str());
            break;
        }
        // Clearing asked after every complete export keeps it from growing across iterations.
        s.prompter.asked.clear();
    }
    // Both ends count: 1 to 31 January gives 31 - 1 + 1 = 31 days.
    state.counters["days"] = to - from + 1;
    state.counters["parameters"] = static_cast<double>(s.parameters.size());
    reportMemory(state);
}

void BM_ExportOneMonth(benchmark::State& state) {
    runExport(state, orv::ExportFormat::Text, orv::encodeDate(2012, 1, 1), orv::encodeDate(2012, 1, 31));
}
BENCHMARK(BM_ExportOneMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawMonthRead(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        std::size_t records = 0;
        for (int y = 2012; y <= 2021; ++y)
            for (int m = 1; m <= 12; ++m) {
                const auto month = orv::fetchMonthFresh(s.env, "@_ANL1", m, y);
                if (month) records += month->records.size();
            }
        // Every day must come back: 2012..2021 holds 3653 days (ten years, three of them leap). A
        // month that fails to fetch is skipped, so it shows as a shortfall.
        if (records != static_cast<std::size_t>(kTo - kFrom + 1)) state.SkipWithError("missing records");
        benchmark::DoNotOptimize(records);
    }
    reportMemory(state);
}
BENCHMARK(BM_RawMonthRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DayReadDR(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        // One request per day, 3653 per pass; Iterations(1) at registration holds the run to a
        // single pass.
        for (double d = kFrom; d <= kTo; ++d) {
            if (s.link->send({"DR", "@_ANL1", d, {}, {}}).error) {
                state.SkipWithError("DR failed");
                return;
            }
        }
        s.log.reset();
    }
}
BENCHMARK(BM_DayReadDR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Export(benchmark::State& state) {
    // The arguments are the integer values of ExportFormat cast back; the label shows each
    // format's key in the results.
    const auto format = static_cast<orv::ExportFormat>(state.range(0));
    state.SetLabel(orv::exportFormatKey(format));
    runExport(state, format, kFrom, kTo);
}
BENCHMARK(BM_Export)
    ->Arg(static_cast<int>(orv::ExportFormat::Text))
    ->Arg(static_cast<int>(orv::ExportFormat::Csv))
    ->Arg(static_cast<int>(orv::ExportFormat::Xls))
    ->Arg(static_cast<int>(orv::ExportFormat::Xlsx))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_XlsxFromMemory(benchmark::State& state) {
    Setup& s = setup();
    std::vector<orv::DayRecord> days;
    // The months are fetched before the timed loop, so only writing the workbook is measured; a
    // month that fails to fetch is left out.
    for (int y = 2012; y <= 2021; ++y)
        for (int m = 1; m <= 12; ++m)
            if (const auto month = orv::fetchMonthFresh(s.env, "@_ANL1", m, y))
                days.insert(days.end(), month->records.begin(), month->records.end());
    const std::string path = (s.dir / "memory.xlsx").string();
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In constant_memory mode libxlsxwriter flushes a row once a later one is started, so rows
        // must be written in rising order, as the day loop does.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "d.m.yyyy");
        worksheet_write_string(sheet, 0, 0, "Datum", nullptr);
        for (std::size_t k = 0; k < s.parameters.size(); ++k)
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(k + 1), std::to_string(s.parameters[k]).c_str(),
                                   nullptr);
        // Row 0 is the header, "Datum" then each parameter's index; data rows start at 1, and
        // column k+1 belongs to parameters[k].
        lxw_row_t row = 0;
        for (const auto& d : days) {
            ++row;
            worksheet_write_number(sheet, row, 0, *d.dateValue(), date);
            for (std::size_t k = 0; k < s.parameters.size(); ++k)
                if (!orv::isMissing(d[s.parameters[k]]))
                    worksheet_write_number(sheet, row, static_cast<lxw_col_t>(k + 1), d[s.parameters[k]], nullptr);
        }
        workbook_close(book);
    }
    reportMemory(state);
}
BENCHMARK(BM_XlsxFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
