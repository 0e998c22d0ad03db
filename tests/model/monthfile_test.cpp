/*
 * Checks the month-file helpers: the file name built from host, plant, month and year, and the
 * readers that split a file into fixed-size day records. readMonthFile caps a file at 31 records
 * and rejects a size that is not whole records. readDayRecordFile has no such cap.
 * MappedRecordFile must agree with readDayRecordFile on status and on every byte of every record.
 */
#include "model/monthfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/dates.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

TEST(MonthFile, Names) {
    EXPECT_EQ(monthFileName("localhost", "@_ANL1", 3, 2015), "localhost_@_ANL1_DATA_3_2015.zzz");
    // Dots in an address host become underscores, as the expected name shows, and the month is
    // written without a leading zero.
    EXPECT_EQ(monthFileName("192.168.0.10", "@_ANL2", 12, 2014), "192_168_0_10_@_ANL2_DATA_12_2014.zzz");
}

TEST(MonthFile, ReaderReturnsRecordsInFileOrderWithTheirDates) {
    testing::TempDir dir;
    std::vector<DayRecord> recs;
    // The days are written out of order, 3, 1, 2, so record 0 carrying day 3 and record 2 holding
    // value 2 show that the reader keeps file order rather than sorting by date.
    for (int d : {3, 1, 2}) {
        DayRecord r;
        r.setDate(2015, 2, d);
        r[1] = d;
        recs.push_back(r);
    }
    ASSERT_TRUE(writeDayRecordFile(dir.root() / "m.zzz", recs));
    const RecordFile f = readMonthFile(dir.root() / "m.zzz");
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f.records.size(), 3u);
    EXPECT_EQ(f.records[0].date(), (CivilDate{2015, 2, 3}));
    EXPECT_EQ(f.records[2][1], 2);
}

TEST(MonthFile, ReaderRefusesWhatIsNotAMonth) {
    testing::TempDir dir;
    // Each case writes a file of that many zero bytes. Thirty-two records give TooManyRecords and
    // still yield the first 31. A size 1012 bytes past two whole records gives BadSize and no
    // records at all.
    const struct { const char* name; std::size_t bytes; RecordFileStatus status; std::size_t records; } cases[] = {
        {"empty.zzz", 0, RecordFileStatus::Ok, 0},
        {"full.zzz", 31 * kDayRecordSize, RecordFileStatus::Ok, 31},
        {"32.zzz", 32 * kDayRecordSize, RecordFileStatus::TooManyRecords, 31},
        {"half.zzz", 2 * kDayRecordSize + 1012, RecordFileStatus::BadSize, 0},
    };
    for (const auto& c : cases) {
        // The temporary ofstream is written and closed within this one statement, so the file is
        // complete before readMonthFile opens it.
        std::ofstream(dir.root() / c.name, std::ios::binary) << std::string(c.bytes, '\0');
        const RecordFile f = readMonthFile(dir.root() / c.name);
        EXPECT_EQ(f.status, c.status) << c.name;
        EXPECT_EQ(f.records.size(), c.records) << c.name;
    }
    EXPECT_EQ(readMonthFile(dir.root() / "none.zzz").status, RecordFileStatus::NotFound);
    // A period file has no 31-record limit.
    EXPECT_EQ(readDayRecordFile(dir.root() / "32.zzz").records.size(), 32u);
}

// The mapped reader gives what the reader gives: statuses, and the records
// byte for byte.
TEST(MonthFile, MappedFileGivesWhatTheReaderGives) {
    testing::TempDir dir;
    std::vector<DayRecord> recs;
    // Forty consecutive dates from 2 January 2015 on, more than any month holds, so this period
    // file crosses the 31-record limit. Index 249 gets a negative fractional value so the byte
    // comparison also covers sign and fraction.
    for (int d = 1; d <= 40; ++d) {
        DayRecord r;
        r.setDate(decodeDate(encodeDate(2015, 1, 1) + d));
        r[1] = d;
        r[249] = -d * 0.5;
        recs.push_back(r);
    }
    ASSERT_TRUE(writeDayRecordFile(dir.root() / "period.zzz", recs));
    std::ofstream(dir.root() / "empty.zzz", std::ios::binary);
    std::ofstream(dir.root() / "half.zzz", std::ios::binary) << std::string(kDayRecordSize + 1012, '\0');
    // A directory and a path that does not exist produce the failure statuses, which must match
    // between both readers.
    std::filesystem::create_directory(dir.root() / "dir.zzz");
    for (const char* name : {"period.zzz", "empty.zzz", "half.zzz", "dir.zzz", "none.zzz"}) {
        const RecordFile read = readDayRecordFile(dir.root() / name);
        const MappedRecordFile mapped(dir.root() / name);
        EXPECT_EQ(mapped.status(), read.status) << name;
        ASSERT_EQ(mapped.records().size(), read.records.size()) << name;
        // memcmp compares kDayRecordSize raw bytes from each record's values, not the values one
        // by one.
        for (std::size_t i = 0; i < read.records.size(); ++i)
            EXPECT_EQ(std::memcmp(mapped.records()[i].values().data(), read.records[i].values().data(), kDayRecordSize), 0)
                << name << " record " << i;
    }
}

}  // namespace
}  // namespace orv
