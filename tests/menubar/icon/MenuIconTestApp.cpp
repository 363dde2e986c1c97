// The program's QApplication on the offscreen platform, made before the first test.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// Creates one QApplication before the first test and destroys it after the last, on the offscreen
// platform unless QT_QPA_PLATFORM already names one.
class MenuIconQtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so both must live as long as it does.
        static int argc = 1;
        static char name[] = "menuicon_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

const auto* const kMenuIconQtEnvironment = ::testing::AddGlobalTestEnvironment(new MenuIconQtEnvironment);

}  // namespace
