#pragma once
// Helpers of the GUI tests (header-only, Qt Widgets): screenshots when
// ORV_SCREENSHOTS=DIR is set, answering modal dialogs a test opens, and the
// page count of a PDF a window wrote.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace orv::testing {

// Saves `w` as DIR/name.png when ORV_SCREENSHOTS=DIR is set.
inline void saveScreenshot(QWidget* w, const std::string& name) {
    const char* dir = std::getenv("ORV_SCREENSHOTS");
    if (!dir || !*dir || !w) return;
    QDir().mkpath(QString::fromUtf8(dir));
    w->grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
}

// Runs `act` on the next modal dialog as soon as it is shown (polled from the
// event loop the dialog's exec() runs). The callback must close the dialog.
inline void onNextModal(std::function<void(QWidget*)> act, int maxPolls = 2000) {
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, polls, maxPolls] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        } else if (++*polls > maxPolls) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The pages of a PDF file (0 when it cannot be read).
inline int pdfPageCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    const std::regex page(R"(/Type\s*/Page[^s])");
    return static_cast<int>(std::distance(std::sregex_iterator(s.begin(), s.end(), page), std::sregex_iterator()));
}

}  // namespace orv::testing
