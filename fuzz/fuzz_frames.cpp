// libFuzzer: arbitrary bytes as the stream of one connection. Every frame the
// reassembly yields goes through the protocol against a scratch database; an
// assembly error ends the input, as it ends a connection.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/dates.h"
#include "server/protocol.h"
#include "server/security.h"
#include "server/sqlite_store.h"
#include "server/store.h"

namespace {

struct World {
    std::string dir;
    orv::FakeClock clock{orv::encodeDate(2024, 3, 15) + 0.5};
    std::unique_ptr<orv::server::Store> store;

    World() {
        char tmpl[] = "/tmp/orv-fuzz-XXXXXX";
        dir = ::mkdtemp(tmpl);
        store = orv::server::createStore({dir, {}});
        auto& s = *store;
        dynamic_cast<orv::server::SqliteStore&>(s).database().exec("PRAGMA synchronous=OFF");
        s.putFile(orv::server::kServerScope, orv::server::kRightsFile,
                  orv::server::encodeRights(orv::server::defaultRights()));
        s.putUser({"ADMIN", 1, orv::server::hashPassword("AB")});
        s.putPlant({"@_ANL1", "Test", static_cast<std::int64_t>(orv::encodeDate(2024, 2, 10)),
                    static_cast<std::int64_t>(orv::encodeDate(2024, 3, 10))});
        s.putMeta("schema", std::to_string(orv::server::kSchemaVersion));
    }
    ~World() { std::filesystem::remove_all(dir); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    // A fresh protocol per input: the login limit of one input does not close
    // the login path for all later ones.
    orv::server::Protocol protocol(*world.store, world.clock);
    orv::FrameAssembler assembler(orv::kMaxRequestPayload);
    orv::server::Session session;
    std::vector<orv::Frame> frames;
    const auto err = assembler.feed(std::span<const std::uint8_t>(data, size), frames);
    (void)err;
    for (auto& f : frames) {
        // Mostly well-summed payloads, so that writes reach the checks behind the checksum.
        if (size % 4 != 0) f.header.checksum = orv::byteChecksum(f.payload);
        const auto res = protocol.handle(session, f);
        if (res.reply.size() < orv::kFrameHeaderSize) std::abort();
    }
    return 0;
}
