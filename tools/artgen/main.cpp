// artgen: draws the built-in cat's clips, stills and manifests from one procedural rig, the
// desktop furniture's pictures from the prop catalog's tables, the application's icon, its
// tile pictures and the paper texture, the settings page's device pictures, the welcome's
// unboxing movie, sealed box and custom-pet samples, and the festivals' pictures.
//   artgen --out <resource folder> [--jobs N] [--verbose]
//   artgen --sheet <out.png> [--fixed-scale] [--jobs N]
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Bundle.hpp"

namespace {
void usage() {
    std::fprintf(stderr,
                 "usage: artgen --out <folder> [--jobs N] [--verbose]\n"
                 "       artgen --sheet <out.png> [--fixed-scale] [--jobs N]\n");
}
}  // namespace

int main(int argc, char** argv) {
    std::string out, sheet;
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    bool verbose = false;
    bool fixedScale = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--out") {
            out = value();
        } else if (a == "--sheet") {
            sheet = value();
        } else if (a == "--jobs") {
            jobs = std::atoi(value().c_str());
            if (jobs < 1) jobs = 1;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--fixed-scale") {
            fixedScale = true;
        } else {
            usage();
            return 2;
        }
    }
    if (out.empty() == sheet.empty() || (fixedScale && sheet.empty())) {
        usage();
        return 2;
    }
    if (!sheet.empty()) {
        // Captions need fonts, so the sheet runs a headless GUI application.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QGuiApplication app(argc, argv);
        return artgen::writeSheet(sheet, jobs, fixedScale);
    }
    return artgen::writeBundle({out, jobs, verbose});
}
