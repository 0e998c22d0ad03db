#pragma once
// A stand-in for the data server that answers from fixture directories:
// <root>/<plant>/<file>. File replies land in the program directory the way the
// link stores them (an empty reply leaves the local file alone).
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/files.h"
#include "model/server_access.h"

namespace orv::test {

class FakeServer : public ServerAccess {
public:
    FakeServer(std::filesystem::path root, std::filesystem::path programDir)
        : root_(std::move(root)), programDir_(std::move(programDir)) {}

    std::set<std::string> failing;  // commands or file names that time out
    std::map<std::string, std::vector<std::uint8_t>> dataInfo;  // plant -> "DI" payload
    bool login = true;
    std::vector<ServerRequest> sent;

    bool loggedIn() const override { return login; }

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
        if (req.command == "WX") {
            std::ofstream(dir / req.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(req.payload.data()),
                       static_cast<std::streamsize>(req.payload.size()));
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
        else if (req.command == "RX") {
            const CivilDate d = decodeDate(req.date);
            source = "DATA_" + std::to_string(d.month) + "_" + std::to_string(d.year) + ".zzz";
            local = req.name;
        }
        const auto file = dir / source;
        if (source.empty() || !std::filesystem::exists(file) || std::filesystem::file_size(file) == 0)
            return reply;  // empty reply: nothing stored
        std::filesystem::copy_file(file, programDir_ / local,
                                   std::filesystem::copy_options::overwrite_existing);
        return reply;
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

}  // namespace orv::test
