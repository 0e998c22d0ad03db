/*
 * Defines the header and signature variables shared by signed designer reports, taken from the
 * annual head and the plant settings: the period, the plant and its operator, four signatories and
 * the signature lines Text1 to Text4.
 */
#include "reports/report_variables.h"

#include "annual/annual_pages.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/plant_settings.h"
#include "reportdesigner/report_job.h"

namespace orv::rd {

void defineSignatureVariables(ReportJob& job, const std::string& period, const AnnualHead& head,
                              const PlantSettings& s, const std::string& text1Pages) {
    job.defineVariable("Zeitraum", period);
    job.defineVariable("Klärwerk", head.plantName);
    job.defineVariable("Teilanlage", head.subPlant);
    // Signatories 1 to 3 come from names and positions [0..2]; the fourth is always the mayor with
    // a fixed title.
    for (std::size_t i = 0; i < 3; ++i) {
        job.defineVariable("Unterzeichner_Name" + std::to_string(i + 1), head.names[i]);
        job.defineVariable("Unterzeichner_Position" + std::to_string(i + 1), head.positions[i]);
    }
    job.defineVariable("Unterzeichner_Name4", head.mayor);
    job.defineVariable("Unterzeichner_Position4", "Bürgermeister");
    // A district of "----" counts as none: Betreiber_Landkreis is empty, and the plant line ends
    // in " / ".
    const std::string district = head.district == "----" ? std::string() : head.district;
    job.defineVariable("Betreiber_Gemeinde", s.betreiber.gemeinde);
    job.defineVariable("Betreiber_Landkreis", district);
    job.defineVariable("Betreiber_Strasse", s.betreiber.strasse);
    job.defineVariable("Betreiber_PLZ", s.betreiber.plz);
    job.defineVariable("Betreiber_Ort", s.betreiber.ort);
    job.defineVariable("Betreiber_Tel", s.betreiber.telefon);
    job.defineVariable("Betreiber_Fax", s.betreiber.fax);
    // E.g. plant "A", district "B", sub-plant "C" at a pumping station gives "A / B -- Teilanlage
    // : Pumpwerk - C".
    std::string plantLine = head.plantName + " / " + district;
    if (!head.subPlant.empty())
        plantLine += " -- Teilanlage : " + std::string(head.pumpingStation ? "Pumpwerk - " : "") + head.subPlant;
    job.defineVariable("Betreiber_Klärwerk", plantLine);
    // Inhabitants and plant size print as trimmed whole numbers.
    job.defineVariable("Anlage_Einwohner_Aktuell", trim(formatFixed(s.einwohner, 10, 0)));
    job.defineVariable("Anlage_Abgabenummer", s.abgabenummer);
    job.defineVariable("Anlage_Qmax", s.qmax);
    job.defineVariable("Anlage_Ausbau", trim(formatFixed(s.ausbaugroesse, 10, 0)));
    // text1Pages goes in verbatim, so a placeholder such as "{Seiten}" stays in the text for the
    // job to fill in.
    job.defineVariable("Text1",
                       "Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis "
                       "Seite " + text1Pages + ".");
    auto line = [&](const std::string& name, const std::string& title) {
        return s.betreiber.ort + ", den ___________, " + name + "  - " + title + " : ______________________";
    };
    job.defineVariable("Text2", line(head.names[0], head.positions[0]));
    job.defineVariable("Text3", line(head.names[1], head.positions[1]));
    // The third signatory signs Text4 only when no mayor is set.
    job.defineVariable("Text4", head.mayor.empty() ? line(head.names[2], head.positions[2])
                                                   : line(head.mayor, "Bürgermeister"));
}

}  // namespace orv::rd
