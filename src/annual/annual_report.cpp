/*
 * Turns the outcome of an annual run into the report's figures in memory: the head always, then,
 * unless the run aborted, the parameter columns and, for anything but a pumping station, the
 * effluent block.
 */
#include "annual/annual_report.h"

#include "model/annual_rows.h"
#include "model/plant_model.h"
#include "monthly/month_adapters.h"

namespace orv {

AnnualReportData buildAnnualReportData(PlantModel& model, const AnnualRunOutcome& r, const AnnualOptions& options,
                                       int year, const std::function<void(const std::string&)>& problem) {
    AnnualReportData data;
    data.year = year;
    data.head = annualHead(model);
    data.head.pumpingStation = r.out.pumpingStation;
    data.movingMinimum = options.movingMinimum;
    // An aborted run keeps year, head and the moving-minimum flag but leaves the columns empty and
    // the effluent block unset.
    if (r.out.abort) return data;
    const CatalogueView view = catalogueView(model.catalogue());
    const AnnualRows rows = CheckJPARM(model.env(), model.plant());
    const AnnualCellInput cin{&r.out, &options, &view, &r.settings.roles, year,
                              r.prep.previous ? &*r.prep.previous : nullptr};
    data.columns = annualColumns(rows.rows, cin);
    if (!r.out.pumpingStation)
        data.effluent = effluentBlock(cin, r.settings.month.levelTables, [&](const std::string& t) {
            if (problem) problem(t);
        });
    return data;
}

}  // namespace orv
