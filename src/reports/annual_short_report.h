#pragma once
// The designer annual report ("Jahresbericht kurz", "Jahresbericht einrichten",
// template Vorlage_Jahr): the plant's variables, :TT_Bescheidswerte, with the
// extraneous-water evaluation :TT_Fremdwasser and :TT_FremdwasserQuer, and
// :TT_Jahresparameter, printed into a ReportJob from the annual figures.
#include <array>

#include "monthly/month_inputs.h"

namespace orv {
class PlantModel;
struct AnnualLayout;
struct AnnualOutput;
struct AnnualReportData;
struct AnnualRunOutcome;
struct PlantSettings;
}  // namespace orv

namespace orv::rd {

class ReportJob;

struct AnnualShortInput {
    const AnnualReportData* data = nullptr;  // head, columns, effluent block
    const AnnualOutput* out = nullptr;       // month table of the extraneous water
    CatalogueView catalogue;
    const PlantSettings* settings = nullptr;
    std::array<int, 3> aux{0, -1, -1};       // Zusatzindex_1/2, -1 = none
    bool extraneousWater = true;             // Monatsbericht/CB6
    int printPages = 0;                      // P of the printed annual report ("Text1")
};

// The input from a finished annual run of the model's plant; layout gives P.
AnnualShortInput annualShortInput(PlantModel& model, const AnnualRunOutcome& run, const AnnualReportData& data,
                                  const AnnualLayout& layout);

// Defines the variables, prints the tables and ends the job.
void printAnnualShortReport(ReportJob& job, const AnnualShortInput& in);

}  // namespace orv::rd
