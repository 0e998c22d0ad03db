#pragma once
// A stand-in for the data server that answers from fixture directories:
// <root>/<plant>/<file>. File replies land in the program directory the way the
// link stores them (an empty reply leaves the local file alone) and come back
// in the reply's payload. Days written with "DW"/"DZ" are kept in memory and
// read back by "DR"/"HR" and "RX". The contract test holds it to the real link.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/files.h"
#include "net/dayrecord.h"
#include "net/server_access.h"

namespace orv::testing {

class FakeServer : public ServerAccess {
public:
    FakeServer(std::filesystem::path root, std::filesystem::path programDir)
        : root_(std::move(root)), programDir_(std::move(programDir)) {}

    std::set<std::string> failing;  // commands or file names that time out
    std::map<std::string, std::vector<std::uint8_t>> dataInfo;  // plant -> "DI" payload
    bool login = true;
    std::vector<ServerRequest> sent;
    std::map<std::pair<std::string, double>, std::vector<std::uint8_t>> days;  // (plant, date) -> record

    bool loggedIn() const override { return login; }
    void logout(int) override { login = false; }

    std::filesystem::path plantDir(const std::string& plant) const { return root_ / plant; }

    ServerReply send(const ServerRequest& req) override {
        sent.push_back(req);
        ServerReply reply;
        if (failing.count(req.command) || (!req.name.empty() && failing.count(req.name))) {
            reply.error = true;
            return reply;
        }
        const auto dir = plantDir(req.plant);
        if (!std::filesystem::is_directory(dir)) {
            reply.error = true;
            reply.status = "NO";
            return reply;
        }
        reply.status = "OK";
        const double date = std::floor(req.date);
        if (req.command == "WX") {
            std::ofstream(dir / std::filesystem::path(req.name).filename(), std::ios::binary)
                .write(reinterpret_cast<const char*>(req.payload.data()),
                       static_cast<std::streamsize>(req.payload.size()));
            return reply;
        }
        if (req.command == "DW" || req.command == "DZ") {
            if (!login || req.payload.size() != kDayRecordSize) {
                reply.error = true;
                reply.status = "FE";
                return reply;
            }
            days[{req.plant, date}] = req.payload;
            return reply;
        }
        if (req.command == "DR" || req.command == "HR") {
            reply.payload = dayRecord(req.plant, date);
            return reply;
        }
        if (req.command == "DI") {
            reply.payload = dataInfo[req.plant];
            return reply;
        }
        std::string source, local;
        if (req.command == "CN") source = local = "XNAM32.BDV";
        else if (req.command == "CG") source = local = "XGRUP.BDV";
        else if (req.command == "CJ") source = local = "JPARM32.BDV";
        else if (req.command == "C1") source = local = "CxP.TXT";
        else if (req.command == "C2") source = local = "CxG.TXT";
        else if (req.command == "CX") source = local = req.name;
        else if (req.command == "CA") {
            source = "LIMITS.INI";
            local = "LIMITS" + req.plant + ".INI";
        }
        else if (req.command == "RX") {
            const CivilDate d = decodeDate(req.date);
            source = "DATA_" + std::to_string(d.month) + "_" + std::to_string(d.year) + ".zzz";
            local = req.name;
            if (!std::filesystem::exists(dir / source) && anyDayIn(req.plant, d.month, d.year)) {
                // The month from the days written: empty days up to the last one.
                for (int day = 1; day <= Tage_im_Monat(d.month, d.year); ++day) {
                    const double at = encodeDate(d.year, d.month, day);
                    const auto rec = dayRecord(req.plant, at);
                    reply.payload.insert(reply.payload.end(), rec.begin(), rec.end());
                }
                std::ofstream(programDir_ / local, std::ios::binary)
                    .write(reinterpret_cast<const char*>(reply.payload.data()),
                           static_cast<std::streamsize>(reply.payload.size()));
                return reply;
            }
        }
        const auto file = dir / source;
        if (source.empty() || !std::filesystem::exists(file) || std::filesystem::file_size(file) == 0)
            return reply;  // empty reply: nothing stored
        std::filesystem::copy_file(file, programDir_ / local,
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string bytes = readWholeFile(file.string()).bytes;
        reply.payload.assign(bytes.begin(), bytes.end());
        return reply;
    }

    // A day as the server answers it: the stored record, else an empty one of that date.
    std::vector<std::uint8_t> dayRecord(const std::string& plant, double date) const {
        auto it = days.find({plant, std::floor(date)});
        if (it != days.end()) return it->second;
        DayRecord empty;
        empty.setDate(decodeDate(date));
        return empty.encode();
    }
    bool anyDayIn(const std::string& plant, int month, int year) const {
        for (const auto& [key, rec] : days) {
            const CivilDate d = decodeDate(key.second);
            if (key.first == plant && d.month == month && d.year == year) return true;
        }
        return false;
    }

    int count(const std::string& command) const {
        int n = 0;
        for (const auto& r : sent) n += r.command == command;
        return n;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path programDir_;
};

}  // namespace orv::testing
