// libFuzzer: a CSV file through the server's `import` into a scratch store.
// The days and the plant's range are reset after each input, so inputs do not
// see each other's days.
#include <filesystem>

#include "core/dates.h"
#include "fuzz_support.h"
#include "server/csv.h"
#include "server/sqlite_store.h"
#include "server/store.h"

namespace {
struct World {
    std::string dir = orv::fuzz::ScratchDir::get().dir() + "store";
    std::unique_ptr<orv::server::Store> store;
    static orv::server::PlantInfo plant() {
        return {"@_ANL1", "Test", static_cast<std::int64_t>(orv::encodeDate(2024, 2, 10)),
                static_cast<std::int64_t>(orv::encodeDate(2024, 3, 10))};
    }
    World() {
        std::filesystem::create_directories(dir);
        store = orv::server::createStore({dir, {}});
        database().exec("PRAGMA synchronous=OFF");
        store->putPlant(plant());
        store->putMeta("schema", std::to_string(orv::server::kSchemaVersion));
    }
    orv::server::Database& database() { return dynamic_cast<orv::server::SqliteStore&>(*store).database(); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    try {
        (void)orv::server::importCsv(*world.store, "@_ANL1", orv::fuzz::asText(data, size),
                                     static_cast<std::int64_t>(orv::encodeDate(2024, 3, 15)));
    } catch (const orv::server::CsvError&) {
        // The refusal the administrator sees.
    }
    world.database().exec("DELETE FROM days");
    world.database().exec("DELETE FROM events");
    world.store->putPlant(World::plant());
    return 0;
}
