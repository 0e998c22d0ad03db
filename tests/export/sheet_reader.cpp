/*
 * Runs the external script ORV_READ_SHEET on a spreadsheet file and turns its JSON output into a
 * Sheet of typed cells, bold positions and a freeze pane. A small recursive parser reads that JSON
 * into Json nodes, and readSheet picks out "cells", "bold" and "freeze". If the script exits
 * non-zero, its stderr becomes the error. Any parse or lookup exception gives the message followed
 * by the raw output, and ok stays false.
 */
#include "sheet_reader.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "core/text.h"

namespace orv::testing {

namespace {

// Just enough JSON for the reader's output.
struct Json {
    // A default Json is Null. A Bool keeps true as number 1 and false as 0.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
};

// Holds a reference to the input, so the string must outlive the parser. i_ is the read cursor,
// which each method moves past what it consumes.
class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}
    Json value() {
        skip();
        if (i_ >= s_.size()) throw std::runtime_error("JSON: end");
        const char c = s_[i_];
        Json j;
        if (c == '{') {
            j.kind = Json::Object;
            ++i_;
            skip();
            // The comma expression steps past '}' and returns the empty object.
            if (s_[i_] == '}') return ++i_, j;
            while (true) {
                skip();
                std::string key = string();
                skip();
                expect(':');
                // A repeated key overwrites the earlier value.
                j.fields[key] = value();
                skip();
                if (s_[i_] == ',') { ++i_; continue; }
                expect('}');
                return j;
            }
        }
        if (c == '[') {
            j.kind = Json::Array;
            ++i_;
            skip();
            if (s_[i_] == ']') return ++i_, j;
            while (true) {
                j.items.push_back(value());
                skip();
                if (s_[i_] == ',') { ++i_; continue; }
                expect(']');
                return j;
            }
        }
        if (c == '"') {
            j.kind = Json::String;
            j.text = string();
            return j;
        }
        // The literal null leaves kind Null and only moves the cursor.
        if (s_.compare(i_, 4, "null") == 0) return i_ += 4, j;
        if (s_.compare(i_, 4, "true") == 0) return i_ += 4, j.kind = Json::Bool, j.number = 1, j;
        if (s_.compare(i_, 5, "false") == 0) return i_ += 5, j.kind = Json::Bool, j;
        // Anything else is read as a number by strtod. If strtod consumes nothing, the input
        // throws "bad value". Given "-2.5,", the cursor stops at the comma.
        char* end = nullptr;
        j.kind = Json::Number;
        j.number = std::strtod(s_.c_str() + i_, &end);
        if (end == s_.c_str() + i_) throw std::runtime_error("JSON: bad value");
        i_ = static_cast<std::size_t>(end - s_.c_str());
        return j;
    }

private:
    void skip() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    void expect(char c) {
        if (i_ >= s_.size() || s_[i_] != c) throw std::runtime_error(std::string("JSON: expected ") + c);
        ++i_;
    }
    std::string string() {
        expect('"');
        std::u32string cps;
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            c = s_[i_++];
            switch (c) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    const char32_t cp = static_cast<char32_t>(std::stoul(s_.substr(i_, 4), nullptr, 16));
                    i_ += 4;
                    out += fromCodePoints(std::u32string(1, cp));
                    break;
                }
                default: out += c;
            }
        }
        expect('"');
        return out;
    }
    const std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace

// Returns a Sheet with ok false and error set on any failure, so callers check ok before reading
// cells.
Sheet readSheet(const std::string& path, const std::string& scratchDir) {
    Sheet sheet;
    // Debian's interpreter, which has python3-xlrd and python3-openpyxl.
    const CliRun r = runProgram("/usr/bin/python3", {ORV_READ_SHEET, path}, scratchDir);
    if (r.status != 0) {
        sheet.error = r.err;
        return sheet;
    }
    try {
        const Json root = Parser(r.out).value();
        // Each cell is an array: row, column, kind, value, and an optional number format.
        for (const Json& c : root.fields.at("cells").items) {
            SheetCell cell;
            cell.kind = c.items.at(2).text;
            // A numeric value goes to number. Anything else goes to text, so a null value gives
            // empty text.
            if (c.items.at(3).kind == Json::Number)
                cell.number = c.items.at(3).number;
            else
                cell.text = c.items.at(3).text;
            if (c.items.size() > 4) cell.format = c.items[4].text;
            // Cells are keyed by (row, column). A repeated position keeps the last cell.
            sheet.cells[{static_cast<int>(c.items[0].number), static_cast<int>(c.items[1].number)}] = cell;
        }
        for (const Json& b : root.fields.at("bold").items)
            sheet.bold.emplace_back(static_cast<int>(b.items.at(0).number), static_cast<int>(b.items.at(1).number));
        // A freeze value that is not a string leaves freeze empty. A missing "cells", "bold" or
        // "freeze" key makes at() throw, which the catch below reports.
        if (root.fields.at("freeze").kind == Json::String) sheet.freeze = root.fields.at("freeze").text;
        sheet.ok = true;
    } catch (const std::exception& e) {
        sheet.error = std::string(e.what()) + ": " + r.out;
    }
    return sheet;
}

}  // namespace orv::testing
