// orventix itself (runClient) with one scripted step before its event loop:
// with ORV_TEST_ENTRY=INDEX=VALUE it logs in as the demo administrator, switches
// to "Ändern" and enters VALUE for parameter INDEX without saving. Then it prints
// "BEREIT" (or "FEHLER") on stdout and runs until it is closed or signalled.
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/client_main.h"
#include "app/form1.h"
#include "journal/value_entry.h"

int main(int argc, char** argv) {
    return orv::runClient(argc, argv, [](orv::TForm1& form) {
        bool ok = true;
        if (const char* entry = std::getenv("ORV_TEST_ENTRY")) {
            const std::string e = entry;
            const auto eq = e.find('=');
            const int index = std::atoi(e.substr(0, eq).c_str());
            orv::JournalView& view = form.view();
            ok = form.login().submit({"ADMIN", "GEHEIM12", ""}) && view.Aendern1Click();
            int line = -1;
            for (std::size_t i = 0; i < view.lines().size(); ++i)
                if (view.lines()[i].index == index) line = static_cast<int>(i);
            if (ok && line >= 0) {
                view.setCurrentLine(line);
                view.valueKey(orv::EntryKey::Enter, e.substr(eq + 1));
            }
            ok = ok && view.dirty();
        }
        std::cout << (ok ? "BEREIT" : "FEHLER") << std::endl;
    });
}
