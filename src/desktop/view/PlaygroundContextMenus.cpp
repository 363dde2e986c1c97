/*
 * Builds the items of a right-click menu as plain data, then turns that list into a Qt menu or one
 * line of text. Both lists come back empty in bench mode, and an empty list yields a null menu, so
 * a caller must check the pointer. The neighbours are captured by reference and must outlive the
 * entries and the menu made from them.
 */
#include "desktop/view/PlaygroundContextMenus.hpp"

#include <QAction>
#include <QMenu>

#include "base/Text.hpp"
#include "desktop/PlaygroundViewNeighbours.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::PlaygroundContextMenus {

namespace {

namespace Style = PlaygroundPaperStyle;

// The action must not be empty, or the entry counts as a divider.
PlaygroundMenuEntry entry(std::string_view text, std::function<void()> action) {
    return {Style::text(text), std::move(action)};
}

PlaygroundMenuEntry divider() { return {}; }

}  // namespace

// Gives seven items, two of them dividers, or eight when the pet can go to the phone. The world
// must be owned by a shared_ptr, or its actions find nothing to lock and do nothing.
std::vector<PlaygroundMenuEntry> petEntries(PlaygroundWorld& world, PlaygroundViewNeighbours& neighbours) {
    if (world.isBenchMode()) return {};
    std::weak_ptr<PlaygroundWorld> weak = world.weak_from_this();
    // The menu may outlive the world by a moment: every action holds it weakly.
    auto onWorld = [weak](auto fn) {
        return [weak, fn] {
            if (auto w = weak.lock()) fn(*w);
        };
    };
    std::vector<PlaygroundMenuEntry> out;
    // Start and stop share one slot, picked when the list is built; a wand that ends while the
    // menu is open leaves the stop entry showing.
    if (world.commandsFamily().isManualWandActive()) {
        out.push_back(entry(localized("停止 (Esc)", "右键桌宠：提前结束 10 秒逗猫棒"),
                            onWorld([](PlaygroundWorld& w) { w.commandsFamily().stopManualWand(); })));
    } else {
        out.push_back(entry(localized("逗 ta 10 秒", "右键桌宠：开始 10 秒逗猫棒"),
                            onWorld([](PlaygroundWorld& w) { w.commandsFamily().startManualWand(kManualWandSeconds); })));
    }
    out.push_back(entry(localized("喂点零食", "右键桌宠：喂零食"), onWorld([](PlaygroundWorld& w) { w.commandsFamily().feedSnack(); })));
    out.push_back(entry(localized("一起拉伸", "右键桌宠：一起拉伸"), [&neighbours] { neighbours.openStretch(); }));
    out.push_back(divider());
    out.push_back(entry(localized("打扮和家具…", "右键桌宠：打开打扮和家具"),
                        [&neighbours] { neighbours.showDen(MacDenCategory::pets); }));
    out.push_back(divider());
    out.push_back(entry(localized("在桌面隐藏", "右键桌宠：临时在桌面隐藏"),
                        onWorld([](PlaygroundWorld& w) { w.commandsFamily().hideFromDesktop(); })));
    // Only while the pet is on this computer, follow-you is on and another device exists;
    // the command checks again when chosen.
    if (world.commandsFamily().canSendPetToPhone()) {
        out.push_back(entry(localized("去手机小窝", "右键桌宠：去手机小窝"),
                            onWorld([](PlaygroundWorld& w) { w.commandsFamily().sendPetToPhone(); })));
    }
    return out;
}

std::vector<PlaygroundMenuEntry> propEntries(const PlaygroundWorld& world, PlaygroundViewNeighbours& neighbours,
                                             const MacPropPlacement& placement) {
    if (world.isBenchMode()) return {};
    const bool isMat = placement.isMat;
    // Copied out because the actions run after this call returns, when the placement may be gone.
    const std::string id = placement.id;
    return {
        entry(localized("换一个款式…", "右键摆件：换一个款式"),
              [&neighbours, isMat] { neighbours.showDen(isMat ? MacDenCategory::mats : MacDenCategory::accessories); }),
        entry(localized("收起来", "右键摆件：收起来"),
              [&neighbours, isMat, id] {
                  // A mat is put away by equipping nothing, so its id plays no part; an accessory
                  // is toggled by id.
                  if (isMat) {
                      neighbours.equipFurniture(std::nullopt);
                  } else {
                      neighbours.toggleAccessory(id);
                  }
              }),
    };
}

QMenu* makeMenu(const std::vector<PlaygroundMenuEntry>& entries, QWidget* parent) {
    if (entries.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const PlaygroundMenuEntry& e : entries) {
        if (e.isDivider()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(e.text);
        // The function is copied, so the entries may go before the menu does. Dividers were
        // skipped above, so it has a target to call.
        QObject::connect(action, &QAction::triggered, menu, [fn = e.action] { fn(); });
    }
    return menu;
}

// Texts A and B around a divider give "A | B". A text may hold spaces itself, so the line can't be
// split back reliably.
std::string describe(const std::vector<PlaygroundMenuEntry>& entries) {
    std::string out;
    for (const PlaygroundMenuEntry& e : entries) {
        if (!out.empty()) out += " ";
        out += e.isDivider() ? "|" : e.text.toStdString();
    }
    return out;
}

}  // namespace nappaw::PlaygroundContextMenus
