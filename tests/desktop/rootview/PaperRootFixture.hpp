#pragma once
// The real root view over a headless world with the recording neighbours, shown offscreen,
// pressed and released with synthetic mouse events; time is the manual run loop's.
#include <QCoreApplication>
#include <QMouseEvent>

#include <memory>

#include "support/rootview/RootViewFixture.hpp"
#include "desktop/paper/RecordingNeighbours.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {

class PaperRootTest : public RootViewTest {
protected:
    void buildPaper(QSize canvas = QSize(1200, 800)) {
        build(canvas);
        view.reset();
        view = std::make_unique<PlaygroundRootView>(PlaygroundRootViewServices{.world = world,
                                                                               .runLoop = loop,
                                                                               .skins = *skins,
                                                                               .params = params,
                                                                               .reduceMotion = reduceMotion,
                                                                               .silhouettes = silhouettes,
                                                                               .images = images,
                                                                               .notifications = &notifications,
                                                                               .neighbours = &neighbours});
        view->resize(canvas);
        view->show();
        loop.advance(0.1);
    }

    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons down) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, down, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    // The pet on the floor, off its tree, with the tree card open: the card has its "summon" button.
    void openCardWithPetOnFloor() {
        world->setActivity(PlaygroundActivity::Kind::groundPaused);
        world->setPetPos({300, world->floorY()});
        world->commandsFamily().openTreeCard();
        loop.advance(0.05);
    }

    RecordingNeighbours neighbours;
};

}  // namespace nappaw::test
