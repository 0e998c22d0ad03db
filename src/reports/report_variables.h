#pragma once
// The variables every signed designer report defines: the period, the plant,
// its operator, the signatories and the signature lines "Text1" .. "Text4".
#include <string>

namespace orv {
struct AnnualHead;
struct PlantSettings;
}  // namespace orv

namespace orv::rd {

class ReportJob;

// text1Pages: the page number "Text1" names ("{Seiten}" = the job's own page count).
void defineSignatureVariables(ReportJob& job, const std::string& period, const AnnualHead& head,
                              const PlantSettings& settings, const std::string& text1Pages);

}  // namespace orv::rd
