// Writes the program icon as PNG into the hicolor theme layout:
//   orventix-icon-png DIR   ->   DIR/<n>x<n>/apps/orventix.png for every size.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

#include "app/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: orventix-icon-png VERZEICHNIS\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = root + QString("/%1x%1/apps").arg(size);
        if (!QDir().mkpath(dir) || !orv::appIconImage(size).save(dir + "/orventix.png", "PNG")) {
            std::fprintf(stderr, "%s kann nicht geschrieben werden.\n", qPrintable(dir + "/orventix.png"));
            return 1;
        }
    }
    return 0;
}
