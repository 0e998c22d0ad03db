#pragma once
// The annual rows (JPARM32.BDV): the reader used by the annual report parts and
// CheckJPARM of the catalogue load.
#include <string>
#include <vector>

#include "model/catalogue_files.h"
#include "model/model_env.h"

namespace orv {

struct AnnualRows {
    std::vector<JparmRow> rows;  // at most 200
    bool error = false;
};

// Reads the file at `path`; messages through `env.prompter`.
AnnualRows readAnnualRows(const ModelEnv& env, const std::string& path);
// Fetches JPARM32.BDV ("CJ") for the plant and checks it; reports only.
AnnualRows CheckJPARM(const ModelEnv& env, const std::string& plant);

}  // namespace orv
