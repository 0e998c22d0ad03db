#pragma once
// One request as the command handlers see it, and what they share: reply
// statuses, refusal texts, day serials. Private to the protocol's files.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/dates.h"
#include "net/frame.h"
#include "protocol.h"
#include "records.h"

namespace orv::server {

// Status of refusals. The client shows the text in `Name`; the code only has to
// differ from "OK". "NO" is what the client tests for an unknown plant.
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kNoPlant = "NO";
inline constexpr std::string_view kRefused = "FE";

// Texts of refusals fit the 40 characters of the reply's name field.
// Login needed, then the level the rights table asks for.
inline constexpr const char* kNeedLogin = "Bitte zuerst anmelden !";
inline constexpr const char* kNoRights = "Sie haben keine ausreichenden Rechte !";

inline std::int64_t daySerial(double date) { return static_cast<std::int64_t>(std::floor(date)); }

struct Protocol::Request {
    const Frame& frame;
    const FrameHeader& h;
    std::optional<PlantInfo> plant;  // set for journal plants, read for this request
    bool serverScope = false;        // plant "@_ANL0"
    std::optional<double> date;      // the frame's date, whole day

    std::string_view scope() const { return h.plant; }
    // The frame's date as echoed in refusals: only printable characters go back.
    std::string shownDate() const { return printable(h.date); }

    HandleResult reply(std::string_view status, std::string name, std::span<const std::uint8_t> payload,
                       bool valueSum = false) const {
        FrameHeader out;
        out.plant = h.plant;
        out.date = h.date;
        out.command = h.command;
        out.status = std::string(status);
        out.name = std::move(name);
        out.checksum = valueSum ? valueChecksum(payload) : byteChecksum(payload);
        return HandleResult{encodeFrame(std::move(out), payload), false, false};
    }
    HandleResult ok(std::span<const std::uint8_t> payload = {}, std::string name = {}) const {
        return reply(kOk, std::move(name), payload);
    }
    HandleResult refuse(std::string text) const { return reply(kRefused, std::move(text), {}); }
    HandleResult badDate() const { return refuse("Ungültiges Datum " + shownDate() + " !"); }
    HandleResult outsideJournal() const { return refuse("Tag " + shownDate() + " liegt nicht im Tagebuch."); }
};

}  // namespace orv::server
