#pragma once
// The monthly windows' fixture: the demo server, plant loading, the menu
// context with a rights check that logs in as the client does.
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "monthly/ui/month_report_menu.h"
#include "monthly/ui/tfo_fremd.h"
#include "net/session.h"
#include "support/demo_window_fixture.h"

namespace orv::ui {
namespace {

void screenshot(QWidget& w, const std::string& name) {
    const char* dir = std::getenv("ORV_SCREENSHOTS");
    if (!dir || !*dir) return;
    std::filesystem::create_directories(dir);
    w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// Keeps the old value, as "Alten Wert beibehalten" does; counts the calls.
struct KeepOldValue : TFo_Fremd {
    int calls = 0;
    std::optional<std::size_t> choose(const std::vector<DryDayRow>&, const DryDayChoice&) override {
        ++calls;
        return std::nullopt;
    }
};

class MonthWindowTest : public testing::DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(connectDemo(encodeDate(2012, 5, 31)));
    }

    void loadPlant(int n) {
        model_->setPlant(n);
        link_->setCurrentPlant(plantId(n));
        ASSERT_EQ(model_->Init_Names_und_Groups(), 0);
    }

    MonthReportMenu menu(std::function<void(TFo_MoPrt&)> drive) {
        MonthReportMenu m;
        m.model = model_.get();
        m.prompter = &prompter_;
        m.programIni = ini_.get();
        m.fremd = &fremd_;
        m.flags.fill(1);
        m.options.exportDir = dir_.file("export");
        m.checkRight = [this](int entry) {
            rightsAsked.push_back(entry);
            if (!rightGranted) return false;
            // As the client does: the login that grants the right.
            RightsTable rights;
            if (Rechte_senden(*link_, link_->session(),
                link_->settings().programDir, rights, prompter_, messageLog()) < 0) return false;
            LoginSession session(*link_, link_->session(), rights, prompter_, messageLog(), clock());
            session.dialogShown();
            return session.submit({server_->options().adminName, server_->options().adminPassword, ""}) &&
                   session.checkRight(entry);
        };
        // The window is driven once it has evaluated, then closed.
        m.onWindow = [drive](TFo_MoPrt& w) {
            auto* poll = new QTimer(&w);
            QObject::connect(poll, &QTimer::timeout, &w, [&w, drive, poll] {
                if (!w.evaluated()) return;
                poll->stop();
                drive(w);
                w.accept();
            });
            poll->start(10);
        };
        return m;
    }

    KeepOldValue fremd_;
    std::vector<int> rightsAsked;
    bool rightGranted = true;
};


}  // namespace
}  // namespace orv::ui
