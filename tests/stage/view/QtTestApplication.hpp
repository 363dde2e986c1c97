#pragma once
// One QApplication for the whole test program (widgets need it), on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace nappaw::testing {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "stage_view_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

}  // namespace nappaw::testing
