#pragma once
// The figures of a finished annual run as the pages, the table, the windows
// and orventix-cli show them: the columns of the annual parameter list, the
// effluent block and the head, all in memory.
#include <functional>
#include <string>

#include "annual/annual_pages.h"
#include "annual/annual_run.h"

namespace orv {

// Without columns after an aborted run. `problem` receives the failure text
// of the effluent block.
AnnualReportData buildAnnualReportData(PlantModel& model, const AnnualRunOutcome& run, const AnnualOptions& options,
                                       int year, const std::function<void(const std::string&)>& problem = {});

}  // namespace orv
