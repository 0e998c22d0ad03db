#include "model/monthfile.h"

#include <cstdio>
#include <memory>

namespace orv {

std::string monthFileName(std::string_view serverName, std::string_view plant, int month, int year) {
    std::string server(serverName);
    for (char& c : server)
        if (c == '.') c = '_';
    return server + "_" + std::string(plant) + "_DATA_" + std::to_string(month) + "_" +
           std::to_string(year) + ".zzz";
}

RecordFile decodeDayRecords(const std::uint8_t* data, std::size_t size, std::size_t maxRecords) {
    RecordFile out;
    if (size % kDayRecordSize != 0) {
        out.status = RecordFileStatus::BadSize;
        return out;
    }
    std::size_t n = size / kDayRecordSize;
    out.status = RecordFileStatus::Ok;
    if (n > maxRecords) {
        n = maxRecords;
        out.status = RecordFileStatus::TooManyRecords;
    }
    out.records.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.records.push_back(DayRecord::decodeAt(data + i * kDayRecordSize));
    return out;
}

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

RecordFile readDayRecordFile(const std::filesystem::path& path, std::size_t maxRecords) {
    RecordFile out;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        out.status = RecordFileStatus::NotFound;
        return out;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        out.status = RecordFileStatus::ReadError;
        return out;
    }
    if (size % kDayRecordSize != 0) {
        out.status = RecordFileStatus::BadSize;
        return out;
    }
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        out.status = RecordFileStatus::ReadError;
        return out;
    }
    // Read one record past the limit at most: enough to know it is exceeded.
    const std::size_t total = static_cast<std::size_t>(size) / kDayRecordSize;
    const std::size_t wanted =
        maxRecords < total ? maxRecords + 1 : total;
    std::vector<std::uint8_t> buf(wanted * kDayRecordSize);
    if (!buf.empty() && std::fread(buf.data(), 1, buf.size(), f.get()) != buf.size()) {
        out.status = RecordFileStatus::ReadError;
        return out;
    }
    return decodeDayRecords(buf.data(), buf.size(), maxRecords);
}

bool writeDayRecordFile(const std::filesystem::path& path, const std::vector<DayRecord>& records) {
    std::vector<std::uint8_t> buf(records.size() * kDayRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i) records[i].encodeTo(buf.data() + i * kDayRecordSize);
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f.get()) != buf.size()) return false;
    return std::fflush(f.get()) == 0;
}

}  // namespace orv
