#pragma once
// The report generator's entries of the main menu: "Einstellungen" >
// "Berichtsvorlagen" opens the designer of each job's template (only with
// LL_Designer on, as the designer is everywhere else).
namespace orv {
struct MenuContext;
}

namespace orv::ui {

void registerReportDesignerMenus(const MenuContext& context);

}  // namespace orv::ui
