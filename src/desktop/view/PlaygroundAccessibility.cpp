/*
 * Exposes the playground's painted things to assistive technology as a tree of accessible items
 * under the root view's widget. Items hold a key rather than data and look their element up in the
 * view whenever they are asked, so they follow the view without being updated. The root makes the
 * items, one per key, and keeps their ids. Separately, two descriptions of the playground are
 * compared, and the differences are sent out as events on those same items.
 */
#include "desktop/view/PlaygroundAccessibility.hpp"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "desktop/view/PlaygroundRootView.hpp"

namespace nappaw {

namespace {

// Walks down by key: "slip/close" is not "slip" but starts with "slip/", so the search goes on
// among that element's children. A child's key must therefore begin with its parent's key and a
// slash, or it is not found. The pointer is into `elements` and lasts no longer than they do.
const PlaygroundAccessibleElement* findIn(const std::vector<PlaygroundAccessibleElement>& elements,
                                          const std::string& key) {
    for (const PlaygroundAccessibleElement& e : elements) {
        if (e.key == key) return &e;
        if (key.starts_with(e.key + "/")) return findIn(e.children, key);
    }
    return nullptr;
}

// "card/main" gives "card"; a key without a slash gives an empty one, which stands for the root
// view.
std::string parentKeyOf(const std::string& key) {
    const auto slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// Element rectangles are relative to the view, while accessibility asks in screen coordinates.
// Rounding outwards keeps a fractional edge inside the result.
QRect toScreen(const QWidget& view, const QRectF& rect) {
    return rect.translated(QPointF(view.mapToGlobal(QPoint(0, 0)))).toAlignedRect();
}

class PlaygroundRootAccessible;

// One drawn thing; it reads its element afresh from the view on every question.
class PlaygroundAccessibleItem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The item refers to the root without owning it, so it must not be used after the root is
    // gone.
    PlaygroundAccessibleItem(PlaygroundRootAccessible& root, QPointer<PlaygroundRootView> view, std::string key)
        : root_(root), view_(std::move(view)), key_(std::move(key)) {}

    // Returns a copy, because the list it is found in is local to this call. Empty when the view
    // is gone or no longer shows the key.
    std::optional<PlaygroundAccessibleElement> element() const {
        if (!view_) return std::nullopt;
        const auto elements = view_->accessibleElements();
        const PlaygroundAccessibleElement* e = findIn(elements, key_);
        return e ? std::optional(*e) : std::nullopt;
    }
    const std::string& key() const { return key_; }

    // An item outlives the thing it describes: it turns invalid when its key leaves the view, and
    // valid again if the key comes back.
    bool isValid() const override { return element().has_value(); }
    // No QObject stands behind a painted thing, so events about it have to be built from the
    // interface instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ && view_->window() ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override {
        const auto e = element();
        return e ? static_cast<int>(e->children.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override {
        const auto e = element();
        if (!e) return {};
        switch (t) {
            case QAccessible::Name: return e->name;
            case QAccessible::Description: return e->description;
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto e = element();
        return e && view_ ? toScreen(*view_, e->rect) : QRect();
    }
    QAccessible::Role role() const override {
        const auto e = element();
        return e ? e->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto e = element();
        if (!e) {
            s.invalid = true;
            return s;
        }
        s.disabled = !e->enabled;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) {
            const auto e = element();
            // A disabled control still offers the action interface but lists no actions; a thing
            // that cannot be pressed does not offer the interface at all.
            if (e && e->press != PlaygroundPaperOverlay::Control::none) {
                return static_cast<QAccessibleActionInterface*>(this);
            }
        }
        return nullptr;
    }

    QStringList actionNames() const override {
        const auto e = element();
        if (!e || e->press == PlaygroundPaperOverlay::Control::none || !e->enabled) return {};
        return {pressAction()};
    }
    void doAction(const QString& name) override {
        // The element is read again here, so a press on a control that was disabled or removed
        // after its actions were listed does nothing.
        const auto e = element();
        if (!e || !e->enabled || name != pressAction() || !view_) return;
        view_->performPaperControl(e->press);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PlaygroundRootAccessible& root_;
    QPointer<PlaygroundRootView> view_;
    std::string key_;
};

// The root view's own interface, whose children are the top-level elements instead of child
// widgets. It maps keys to registered ids, so that the same key leads to the same item for as long
// as the accessibility cache holds it.
class PlaygroundRootAccessible final : public QAccessibleWidget {
public:
    explicit PlaygroundRootAccessible(PlaygroundRootView* view)
        : QAccessibleWidget(view, QAccessible::Pane), view_(view) {}
    ~PlaygroundRootAccessible() override {
        // Gone with its view: its items go too. While the process tears the accessibility
        // cache down (the view still there), the cache deletes them itself. Asked without a
        // cast: the view may be part way through its own destruction.
        if (!view_.isNull()) return;
        for (const auto& [key, id] : ids_) {
            // An id the cache no longer knows is skipped.
            if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
        }
    }

    // The item of a key, made and registered once (the keys are few and fixed).
    QAccessibleInterface* item(const std::string& key) {
        if (const auto found = ids_.find(key); found != ids_.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        auto* made = new PlaygroundAccessibleItem(*this, view_, key);
        // Registering hands the item to the accessibility cache, which owns it from here on; only
        // the id is kept.
        ids_[key] = QAccessible::registerAccessibleInterface(made);
        return made;
    }

    std::vector<PlaygroundAccessibleElement> elements() const {
        return view_ ? view_->accessibleElements() : std::vector<PlaygroundAccessibleElement>{};
    }

    int childCount() const override { return static_cast<int>(elements().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto all = elements();
        if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
        // Qt asks for children through const methods, while the first request for a key has to
        // create its item and record the id, hence the cast.
        return const_cast<PlaygroundRootAccessible*>(this)->item(all[static_cast<std::size_t>(index)].key);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface of another kind is no child of this view. Items are compared by key, and
        // the index is the place in the current description, so it can change as things come and
        // go.
        const auto* item = dynamic_cast<const PlaygroundAccessibleItem*>(child);
        if (!item) return -1;
        const auto all = elements();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].key == item->key()) return static_cast<int>(i);
        return -1;
    }
    // Finds top-level things only; a control inside the card is found by asking the card's item in
    // turn.
    QAccessibleInterface* childAt(int x, int y) const override {
        const auto all = elements();
        // The last drawn lies on top.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (view_ && toScreen(*view_, it->rect).contains(x, y)) {
                return const_cast<PlaygroundRootAccessible*>(this)->item(it->key);
            }
        }
        return nullptr;
    }

private:
    QPointer<PlaygroundRootView> view_;
    std::map<std::string, QAccessible::Id> ids_;
};

// The parent comes from the key alone, so it is known even after the element has gone:
// "slip/close" leads to the item of "slip", and "slip" to the view's interface.
QAccessibleInterface* PlaygroundAccessibleItem::parent() const {
    const std::string up = parentKeyOf(key_);
    if (up.empty()) return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    return root_.item(up);
}

QAccessibleInterface* PlaygroundAccessibleItem::child(int index) const {
    const auto e = element();
    // The index is checked against the children as they are now, since the caller may have counted
    // them earlier.
    if (!e || index < 0 || index >= static_cast<int>(e->children.size())) return nullptr;
    return root_.item(e->children[static_cast<std::size_t>(index)].key);
}

int PlaygroundAccessibleItem::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const PlaygroundAccessibleItem*>(child);
    const auto e = element();
    if (!item || !e) return -1;
    for (std::size_t i = 0; i < e->children.size(); ++i)
        if (e->children[i].key == item->key()) return static_cast<int>(i);
    return -1;
}

// Searches from the last child back, as the root does, so the topmost of overlapping controls
// answers. A point on this item but on none of its children gives null.
QAccessibleInterface* PlaygroundAccessibleItem::childAt(int x, int y) const {
    const auto e = element();
    if (!e || !view_) return nullptr;
    for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) {
        if (toScreen(*view_, it->rect).contains(x, y)) return root_.item(it->key);
    }
    return nullptr;
}

QAccessibleInterface* playgroundFactory(const QString&, QObject* object) {
    // The root view has no meta-object of its own: it is recognised by its type.
    if (auto* view = dynamic_cast<PlaygroundRootView*>(object)) return new PlaygroundRootAccessible(view);
    // Null leaves other objects to the remaining factories.
    return nullptr;
}

// Flattens the tree into one map by key, parents and children alike. The map points into
// `elements`, which must stay unchanged while it is in use.
void collect(const std::vector<PlaygroundAccessibleElement>& elements,
             std::map<std::string, const PlaygroundAccessibleElement*>& out) {
    for (const PlaygroundAccessibleElement& e : elements) {
        out[e.key] = &e;
        collect(e.children, out);
    }
}

// The same things under the same names, in the same order: nothing to tell. A moving pet
// reads so on every frame, and this answers it without building the keyed lists.
bool toldAlike(const std::vector<PlaygroundAccessibleElement>& a, const std::vector<PlaygroundAccessibleElement>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Position, description, role and the enabled state are left out on purpose of this test:
        // a change in those alone sends no event.
        if (a[i].key != b[i].key || a[i].name != b[i].name || !toldAlike(a[i].children, b[i].children)) return false;
    }
    return true;
}

}  // namespace

// Has to run before the view's interface is first asked for, because Qt keeps the interface it
// made then.
void installPlaygroundAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(playgroundFactory); });
}

std::vector<PlaygroundAccessibilityChange> playgroundAccessibilityChanges(
    const std::vector<PlaygroundAccessibleElement>& before, const std::vector<PlaygroundAccessibleElement>& now) {
    std::vector<PlaygroundAccessibilityChange> changes;
    if (toldAlike(before, now)) return changes;
    std::map<std::string, const PlaygroundAccessibleElement*> was;
    std::map<std::string, const PlaygroundAccessibleElement*> is;
    collect(before, was);
    collect(now, is);
    // Going from "pet", "slip" and "slip/close" to a renamed "pet" and "note" gives: "slip"
    // destroyed, "slip/close" destroyed, "note" created, "pet" renamed, then the reorder. Things
    // that merely swap places leave the list empty, since both maps hold the same keys.
    bool reordered = false;
    for (const auto& [key, element] : was) {
        if (is.contains(key)) continue;
        changes.push_back({key, QAccessible::ObjectDestroyed});
        reordered = true;
    }
    for (const auto& [key, element] : is) {
        const auto old = was.find(key);
        // A new thing is told once, as created; its name needs no event of its own.
        if (old == was.end()) {
            changes.push_back({key, QAccessible::ObjectCreated});
            reordered = true;
        } else if (old->second->name != element->name) {
            changes.push_back({key, QAccessible::NameChanged});
        }
    }
    if (reordered) changes.push_back({std::string(), QAccessible::ObjectReorder});
    return changes;
}

// Sends the differences as events, in the order they were found. Items answer from the view and
// not from `now`, so a listener that asks for a name during an event hears what the view holds at
// that moment.
void announcePlaygroundAccessibility(PlaygroundRootView& view, const std::vector<PlaygroundAccessibleElement>& before,
                                     const std::vector<PlaygroundAccessibleElement>& now) {
    // With no assistive technology listening, the comparison is skipped too.
    if (!QAccessible::isActive()) return;
    const std::vector<PlaygroundAccessibilityChange> changes = playgroundAccessibilityChanges(before, now);
    if (changes.empty()) return;
    // The query makes the root's interface if there is none yet; one of another type cannot supply
    // items, and nothing is sent.
    auto* root = dynamic_cast<PlaygroundRootAccessible*>(QAccessible::queryAccessibleInterface(&view));
    if (!root) return;
    for (const PlaygroundAccessibilityChange& change : changes) {
        if (change.key.empty()) {
            QAccessibleEvent children(&view, change.event);
            QAccessible::updateAccessibility(&children);
        } else {
            // A removed thing gets its event through its item as well, made now if nobody had
            // asked for it; it reports itself invalid by then.
            QAccessibleEvent event(root->item(change.key), change.event);
            QAccessible::updateAccessibility(&event);
        }
    }
}

}  // namespace nappaw
