/*
 * Test helpers that put a plant on a FakeServer and build a PlantModel over it. param makes
 * catalogue entries, and samplePlant, kSampleGroups and kSampleLimits describe plant @_ANL1.
 * PlantFixture writes all of these into the server's plant directory when it is constructed. The
 * model is built from makeEnv, so member order matters: server, prompter and session must already
 * exist when model is initialised. shown and logged let tests look for messages the model
 * produced.
 */
#pragma once
// A plant on a fixture server, a program directory and the model around them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "fake_server.h"
#include "model/catalogue_files.h"
#include "model/plant_model.h"
#include "support/temp_dir.h"

namespace orv::testing {

// Every entry gets the same precision 6, one decimal, hard range 0..10000 and warning range
// 1..500, so a test varies only index, group, name, unit and formula.
inline XnamRecord param(int index, int group, std::string name, std::string unit = "mg/l",
                        std::string formula = {}) {
    XnamRecord r;
    r.index = static_cast<std::uint16_t>(index);
    r.group = static_cast<std::uint16_t>(group);
    r.name = std::move(name);
    r.unit = std::move(unit);
    r.formula = std::move(formula);
    r.precision = 6;
    r.decimals = 1;
    r.hardLow = 0;
    r.hardHigh = 10000;
    r.warnLow = 1;
    r.warnHigh = 500;
    return r;
}

// Indices are out of order. The entries include group 0 entries, a group 3 that the groups text
// does not list, entries with formulas, and a name longer than thirty characters.
inline std::vector<XnamRecord> samplePlant() {
    return {
        param(1, 1, "Wetter", ""),
        param(5, 1, "Temperatur Zulauf", "°C"),
        param(7, 2, "Zulauf Differenz", "m³", "d7-x"),
        param(34, 2, "BSB Zulauf", "mg/l", "V34"),
        param(61, 0, "Intern"),
        param(185, 0, "Jahresbericht BSB"),
        param(9, 3, "Ein sehr langer Parametername über dreißig"),
        param(12, 2, "Schlamm", "t", "S12"),
    };
}

// Lines end in CR LF. Groups 5 and 4 are listed out of order, and no entry in samplePlant belongs
// to either.
inline const char* kSampleGroups = "1,Allgemein\r\n2,Zulauf und Ablauf\r\n5,Jahresbericht\r\n4,Leer\r\n";
// Par_7 uses a decimal comma, 12,5. writePlant stores this text only after converting it from
// UTF-8 to CP1252.
inline const char* kSampleLimits =
    "[Anlage]\r\nAusbaugroesse=5000\r\nGemeinde=Musterstadt\r\n"
    "[Differenzberechnung]\r\nPar_7=12,5\r\n"
    "[Textausgabe]\r\nAlias_1=trocken|nass\r\n"
    "[AutoWerte]\r\nAutoWert_5=1\r\n";

inline void writeBytes(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct PlantFixture {
    TempDir tmp;
    std::filesystem::path serverDir = tmp.root() / "server";
    std::filesystem::path programDir = tmp.root() / "prog";
    FakeServer server{serverDir, programDir};
    ScriptedPrompter prompter;
    Session session;
    // Members are initialised in declaration order, so model must stay below server, prompter and
    // session. Moved above them, makeEnv would take pointers to members not yet constructed and
    // set a journal date on an unbuilt session.
    PlantModel model{makeEnv()};

    PlantFixture() {
        // The message log is shared, so it is reset for each fixture; logged then sees only this
        // test's lines.
        messageLog().reset();
        writePlant("@_ANL1", samplePlant());
    }

    ModelEnv makeEnv() {
        std::filesystem::create_directories(serverDir);
        std::filesystem::create_directories(programDir);
        ModelEnv env;
        env.server = &server;
        env.prompter = &prompter;
        env.programDir = programDir.string();
        // The journal date is fixed at 10 March 2015, so anything in the model that depends on the
        // date behaves the same in every run.
        session.setJournalDate(encodeDate(2015, 3, 10));
        env.session = &session;
        return env;
    }

    void writePlant(const std::string& plant, const std::vector<XnamRecord>& records,
                    std::string_view groups = kSampleGroups, std::string_view limits = kSampleLimits) {
        const auto dir = server.plantDir(plant);
        std::filesystem::create_directories(dir);
        // The catalogue and JPARM files are stored as their encoded bytes, while the groups and
        // limits texts are converted to CP1252. The single JPARM row refers to index 34.
        const auto xnam = encodeXnamFile(records);
        put(plant, "XNAM32.BDV", std::string(xnam.begin(), xnam.end()));
        put(plant, "XGRUP.BDV", utf8ToCp1252(groups));
        put(plant, "LIMITS.INI", utf8ToCp1252(limits));
        const auto jparm = encodeJparmFile({JparmRow{{"BSB", "Zulauf", ""}, "mg/l", 34, "Mit"}});
        put(plant, "JPARM32.BDV", std::string(jparm.begin(), jparm.end()));
    }
    void put(const std::string& plant, const std::string& name, std::string_view bytes) {
        writeBytes(server.plantDir(plant) / name, bytes);
    }
    // Matches one whole prompter message exactly, while logged accepts any log line that contains
    // part.
    bool shown(const std::string& text) const {
        const auto m = prompter.messages();
        return std::find(m.begin(), m.end(), text) != m.end();
    }
    bool logged(const std::string& part) const {
        const auto& l = messageLog().lines();
        return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
    }
};

}  // namespace orv::testing
