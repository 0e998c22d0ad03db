// "EKVO_Hessen.BDV": the tagged list of 500 strings, its "$n" placeholders and
// the dialog's checks (missing indices, reserved 181..189).
#include <gtest/gtest.h>

#include "core/bytes.h"

#include "regulatory/ekvo_config.h"

namespace orv {
namespace {

// Walks the list: the strings between begin and end, or nothing when damaged.
std::vector<std::string> strings(const std::vector<std::uint8_t>& b) {
    std::vector<std::string> out;
    ByteReader r(b);
    if (r.u8() != 0x01) return {};
    for (std::uint8_t tag = r.u8(); tag != 0x00; tag = r.u8()) {
        const std::size_t n = tag == 0x06 ? r.u8() : static_cast<std::size_t>(r.i32());
        const auto s = r.bytes(n);
        out.emplace_back(s.begin(), s.end());
    }
    EXPECT_EQ(r.remaining(), 0u);
    return out;
}

TEST(EkvoConfig, WrittenFileHoldsFiveHundredStringsInFieldOrder) {
    EkvoConfig c = defaultEkvoConfig();
    c.row(2).index1 = "11";
    c.row(72).index3 = "120";
    c.row(61).name = std::string(300, 'K');  // longer than a short string
    const auto s = strings(encodeEkvoConfig(c));
    ASSERT_EQ(s.size(), 500u);
    EXPECT_EQ(s[0], "BSB5");
    EXPECT_EQ(s[24], "$25");          // row 25 has no control
    EXPECT_EQ(s[100 + 1], "11");      // index 1 of row 2
    EXPECT_EQ(s[200 + 48], "$49");    // operation rows have no choice
    EXPECT_EQ(s[400 + 71], "120");    // index 3 of row 72
    EXPECT_EQ(s[60], std::string(300, 'K'));
    EXPECT_EQ(s[73], "Kl\xE4rschlamm");  // Windows-1252
    const EkvoDecoded back = decodeEkvoConfig(encodeEkvoConfig(c));
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.valuesRead, 500);
    EXPECT_EQ(back.config.row(61).name, std::string(300, 'K'));
    EXPECT_EQ(back.config.row(74).name, "Klärschlamm");
    EXPECT_EQ(back.config.row(72).index3, "120");
}

TEST(EkvoConfig, PlaceholdersAndDamage) {
    std::vector<std::uint8_t> file = encodeEkvoConfig(defaultEkvoConfig());
    // Another writer put "$3" into index 2 of row 3 (a row with a control): read as "0".
    EkvoConfig c = defaultEkvoConfig();
    c.row(3).index2 = "$3";
    c.row(5).index1 = "17";
    EXPECT_EQ(decodeEkvoConfig(encodeEkvoConfig(c)).config.row(3).index2, "0");
    // Cut inside the index-2 strings: message, the names and indices 1 read so far stay.
    const std::vector<std::uint8_t> whole = encodeEkvoConfig(c);
    ASSERT_GT(whole.size(), 600u);
    const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 600);
    const EkvoDecoded d = decodeEkvoConfig(cut);
    EXPECT_EQ(d.error, "Fehler beim Laden der EKVO-Konfigurationsdatei !");
    EXPECT_GT(d.valuesRead, 300);
    EXPECT_LT(d.valuesRead, 500);
    EXPECT_EQ(d.config.row(5).index1, "17");
    EXPECT_EQ(d.config.row(72).index3, "0");  // default for what was not read
    EXPECT_FALSE(decodeEkvoConfig({}).error.empty());
    file[0] = 0x02;
    EXPECT_EQ(decodeEkvoConfig(file).valuesRead, 0);
}

TEST(EkvoConfig, MissingAndReservedIndices) {
    EkvoConfig c = defaultEkvoConfig();
    c.row(1).index1 = "13";    // in use
    c.row(13).index1 = "17";   // not in use
    c.row(50).index1 = "abc";  // no index at all: counts as missing
    c.row(71).index1 = "300";
    c.row(72).index1 = "";     // unused
    const auto inUse = [](int i) { return i == 13; };
    EXPECT_EQ(ekvoMissingIndices(c, inUse),
              (std::vector<std::string>{"Zulauf / Ablauf , Index : 17", "Betrieb / Verbr. , Index : abc",
                                        "Abfäl. / Behandl. , Index : 300"}));
    EXPECT_FALSE(ekvoReservedCheck(c));
    ekvoZeroMissing(c, inUse);
    EXPECT_EQ(c.row(13).index1, "0");
    EXPECT_EQ(c.row(50).index1, "0");
    EXPECT_EQ(c.row(1).index1, "13");
    EXPECT_TRUE(ekvoMissingIndices(c, inUse).empty());
    c.row(62).index1 = "185";
    EXPECT_EQ(ekvoReservedCheck(c), "Indizes 181..189 sind reserviert !");
    EXPECT_EQ(ekvoIndex("249"), 249);
    EXPECT_EQ(ekvoIndex("0"), 0);
    EXPECT_EQ(ekvoIndex("2,5"), std::nullopt);
}

}  // namespace
}  // namespace orv

// ---- fetching and storing through the server seam ----------------------------
#include <filesystem>
#include <fstream>

#include "../model/fake_server.h"
#include "core/files.h"
#include "regulatory/aqs_store.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

class EkvoTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "server" / "@_ANL1");
        fs::create_directories(root / "prog");
        env.programDir = (root / "prog").string();
        env.server = &server;
    }
    void put(const fs::path& p, const std::vector<std::uint8_t>& b) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::string serverFile() const { return readWholeFile((root / "server" / "@_ANL1" / kEkvoConfigFile).string()).bytes; }
    testing::TempDir tmp;
    fs::path root = tmp.root();
    testing::FakeServer server{root / "server", root / "prog"};
    ModelEnv env;
};

TEST_F(EkvoTransfer, ThePlantsOwnFileOrNothing) {
    EkvoConfig other = defaultEkvoConfig();
    other.row(1).index1 = "99";  // a stale copy of another plant
    put(root / "prog" / kEkvoConfigFile, encodeEkvoConfig(other));
    EkvoConfig mine = defaultEkvoConfig();
    mine.row(1).index1 = "13";
    put(root / "server" / "@_ANL1" / kEkvoConfigFile, encodeEkvoConfig(mine));

    EkvoFetched f = fetchEkvoConfig(env, "@_ANL1");
    EXPECT_EQ(f.state, AqsLoadState::Loaded);
    EXPECT_EQ(f.config.row(1).index1, "13");

    // Transfer fails: the previous local copy stays, nothing opens.
    server.failing.insert("CX");
    f = fetchEkvoConfig(env, "@_ANL1");
    EXPECT_EQ(f.state, AqsLoadState::FetchFailed);
    EXPECT_EQ(f.message, "EKVO-Konfiguration konnte nicht übertragen werden !");
    EXPECT_EQ(decodeEkvoConfig(std::vector<std::uint8_t>(
                  [&] { auto b = readWholeFile((root / "prog" / kEkvoConfigFile).string()).bytes; return std::vector<std::uint8_t>(b.begin(), b.end()); }()))
                  .config.row(1).index1,
              "13");
    server.failing.clear();

    // A plant without a configuration: the defaults.
    fs::remove(root / "server" / "@_ANL1" / kEkvoConfigFile);
    f = fetchEkvoConfig(env, "@_ANL1");
    EXPECT_EQ(f.state, AqsLoadState::NotThere);
    EXPECT_EQ(f.config.row(1).index1, "0");
}

TEST_F(EkvoTransfer, StoringChecksReservedIndicesAndTheTransfer) {
    EkvoConfig c = defaultEkvoConfig();
    c.row(2).index1 = "11";
    EXPECT_EQ(storeEkvoConfig(env, "@_ANL1", c), "");
    const std::string stored = serverFile();
    EXPECT_FALSE(stored.empty());
    c.row(13).index1 = "185";
    EXPECT_EQ(storeEkvoConfig(env, "@_ANL1", c), "Indizes 181..189 sind reserviert !");
    EXPECT_EQ(serverFile(), stored);  // unchanged
    c.row(13).index1 = "12";
    server.failing.insert("WX");
    EXPECT_EQ(storeEkvoConfig(env, "@_ANL1", c), "EKVO-Konfiguration konnte nicht übertragen werden !");
    EXPECT_EQ(serverFile(), stored);
}

}  // namespace
}  // namespace orv
