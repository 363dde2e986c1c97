#pragma once
// Shared pieces of the paper kit's widget tests: one QApplication, a virtual-time run loop,
// a switchable reduce-motion setting, recorded feedback, rendering and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "paper/PaperFeedback.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::testing {

struct RecordingPaperFeedback final : PaperFeedback {
    int alignments = 0;
    int switchTaps = 0;
    void pressAlignment() override { ++alignments; }
    void switchTapped() override { ++switchTaps; }
};

struct PaperViewTest : ::testing::Test {
    ManualRunLoop loop;
    FakeReduceMotionSetting reduceMotion;
    RecordingPaperFeedback feedback;

    PaperEnvironment environment(const ResourceFolder* bundle = nullptr) {
        return {&loop, &reduceMotion, &feedback, bundle};
    }
};

// The widget drawn on a transparent image at its current size (one pixel per point).
QImage renderPaperWidget(QWidget& widget);
void paperPress(QWidget& widget, QPointF at);
void paperRelease(QWidget& widget, QPointF at);
// Press and release at `at` (a completed click when both land inside).
void paperClick(QWidget& widget, QPointF at);
// Channel distance of two colours (alpha included).
int paperColourDistance(QColor a, QColor b);
// Pixels of the image within `tolerance` of the colour.
int paperCountPixels(const QImage& image, QColor colour, int tolerance = 6);

}  // namespace nappaw::testing
