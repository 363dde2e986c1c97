// lumaro_screen_probe: looks at the screen of $DISPLAY for the end-to-end tests and the
// idle bench.
//   png FILE                  saves the root window as a PNG
//   wait-pet SECONDS          waits until the pet's colours show; prints the seconds it took
//   pet | tree                prints where the pet's (the tree's) colours show: x y width height
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/PetPixels.hpp"
#include "e2e/RootShot.hpp"

using namespace nappaw::e2e;

int main(int argc, char** argv) {
    const bool bounds = argc == 2 && (std::string(argv[1]) == "pet" || std::string(argv[1]) == "tree");
    if (argc < 3 && !bounds) {
        std::fprintf(stderr, "usage: %s png FILE | wait-pet SECONDS | pet | tree\n", argv[0]);
        return 2;
    }
    RootCamera camera("");
    if (!camera.connected()) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const std::string command = argv[1];
    int code = 1;
    if (command == "png") {
        if (auto shot = camera.shot()) code = shot->save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    } else if (bounds) {
        const auto shot = camera.shot();
        const auto blob = !shot ? std::nullopt : command == "pet" ? findPet(*shot) : findTree(*shot);
        if (blob) {
            std::printf("%d %d %d %d\n", blob->bounds.x(), blob->bounds.y(), blob->bounds.width(), blob->bounds.height());
            code = 0;
        }
    } else if (command == "wait-pet") {
        const double limit = std::atof(argv[2]);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (auto shot = camera.shot(); shot && findPet(*shot)) {
                std::printf("%.3f\n", seconds);
                code = 0;
                break;
            }
            if (seconds > limit) break;
        }
    }
    return code;
}
