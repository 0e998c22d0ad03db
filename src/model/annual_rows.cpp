/*
 * Reads the annual parameter rows from JPARM32.BDV. readAnnualRows reads the whole file, decodes
 * it in fixed-size records and stops at the first record that fails to decode or names no
 * day-record element; it reports through the prompter and sets the error flag. CheckJPARM first
 * fetches the file for the plant, checks that it can be read and that its size is a whole number
 * of records, then calls readAnnualRows, all inside guarded().
 */
#include "model/annual_rows.h"

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "net/dayrecord.h"
#include "model/fetch.h"

namespace orv {

AnnualRows readAnnualRows(const ModelEnv& env, const std::string& path) {
    AnnualRows out;
    const FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) {
        env.prompter->message("Kann Datei  JPARM32.BDV  nicht öffnen !", MessageKind::Error);
        out.error = true;
        return out;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(f.bytes.data());
    // Integer division drops a trailing partial record; the loop ignores it and the check after
    // the loop reports it.
    const std::size_t count = f.bytes.size() / kJparmRowSize;
    for (std::size_t i = 0; i < count; ++i) {
        // The cap is checked before each record is decoded; when more records remain, the message
        // is shown and the rows read so far are returned with the error flag still unset.
        if (out.rows.size() == kMaxJparmRows) {
            env.prompter->message("Fehler : JPARM32.BDV enthält mehr als " + std::to_string(kMaxJparmRows) +
                                      " Parameter !",
                                  MessageKind::Error);
            return out;
        }
        try {
            // Each record is decoded from its own slice, kJparmRowSize bytes long.
            JparmRow row = decodeJparmRow(std::span(data + i * kJparmRowSize, kJparmRowSize));
            // A row must name an element of the day record.
            if (!isRecordIndex(row.index)) throw RecordFormatError("Index " + std::to_string(row.index));
            out.rows.push_back(std::move(row));
        } catch (const RecordFormatError& e) {
            // The log names the failing record counting from 1; the rows decoded before it stay in
            // out.rows.
            messageLog().timestamped("JPARM32.BDV Satz " + std::to_string(i + 1) + ": " + e.what());
            env.prompter->message("Kann Datei  JPARM32.BDV  nicht lesen !", MessageKind::Error);
            out.error = true;
            return out;
        }
    }
    // A trailing partial record keeps the rows already decoded but sets the error flag.
    if (f.bytes.size() % kJparmRowSize != 0) {
        env.prompter->message("Kann Datei  JPARM32.BDV  nicht lesen !", MessageKind::Error);
        out.error = true;
    }
    return out;
}

AnnualRows CheckJPARM(const ModelEnv& env, const std::string& plant) {
    AnnualRows out;
    guarded("CheckJPARM", [&] {
        // The local file is read even after a failed fetch; either a network error or an
        // unreadable file is reported as not found.
        const FetchResult r = fetchFile(env, "CJ", plant, "JPARM32.BDV");
        const std::string path = env.path("JPARM32.BDV");
        const FileContents f = readWholeFile(path);
        if (r == FetchResult::NetworkError || f.status != FileStatus::Ok) {
            env.prompter->message("Kann die Datei  JPARM32.BDV  nicht finden !", MessageKind::Error);
            out.error = true;
            return;
        }
        // Because the size is checked here first, readAnnualRows's own size check is never reached
        // on this path.
        if (f.bytes.size() % kJparmRowSize != 0) {
            env.prompter->message("Veraltetes Format von  JPARM32.BDV  !", MessageKind::Error);
            out.error = true;
            return;
        }
        // The whole result is replaced, so on a read error out holds the rows and flag from
        // readAnnualRows.
        out = readAnnualRows(env, path);
    });
    return out;
}

}  // namespace orv
