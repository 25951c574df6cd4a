// A start of its own for the single-instance tests: claims a folder and says
// how it went ("first", "already_running", "unchecked"). A first start stays
// for the given milliseconds, then says how many later starts asked for it.
// Usage: single_instance_probe <runtime dir> <folder> <milliseconds>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/window/desktop/single_instance.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    QCoreApplication application(argc, argv);
    vx::SingleInstance instance(argv[1], argv[2]);
    switch (instance.start()) {
        case vx::InstanceStart::already_running:
            std::printf("already_running\n");
            return 0;
        case vx::InstanceStart::unchecked:
            std::printf("unchecked\n");
            return 0;
        case vx::InstanceStart::first:
            break;
    }
    std::printf("first\n");
    std::fflush(stdout);
    int asked = 0;
    instance.on_activate([&asked] { ++asked; });
    QTimer::singleShot(std::stoi(argv[3]), &application, &QCoreApplication::quit);
    application.exec();
    std::printf("asked %d\n", asked);
    return 0;
}
