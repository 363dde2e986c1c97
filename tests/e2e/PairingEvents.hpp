#pragma once
// What one application says on the accessibility bus as it happens, heard as a screen
// reader hears it: the names its elements take and the elements it shows or hides, in the
// order it said them. A look at the tree can miss a state that lasts a moment; these
// events are queued for the listener and come in order.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace nappaw::e2e {

struct AccessibleEvent {
    enum class Kind { named, shown, hidden };
    Kind kind;
    std::string path;  // the element's object path in its application
    std::string name;  // the new name, as the element gave it when asked at once (named)
};

class AccessibleEvents : public QObject {
    Q_OBJECT

public:
    // Listens on the accessibility bus at `address` and registers for name and showing
    // changes with its registry.
    explicit AccessibleEvents(const std::string& address);
    ~AccessibleEvents() override;

    bool listening() const { return listening_; }
    // Events from the application that owns `busName` on the accessibility bus (once
    // followApplicationOf found it) or from every application before.
    // A name is filled in once its element answered (empty when it was gone by then).
    const std::vector<AccessibleEvent>& heard();
    // Keeps only the events of the application with process id pid from now on; false
    // while it is not on the bus.
    bool followApplicationOf(qint64 pid);

private slots:
    void propertyChanged(const QDBusMessage& event);
    void stateChanged(const QDBusMessage& event);

private:
    bool fromFollowed(const QDBusMessage& event) const;

    QString name_;
    QDBusConnection bus_;
    bool listening_ = false;
    QString followed_;
    std::vector<AccessibleEvent> heard_;
    // The questions for the names not yet answered, by their event's index.
    std::map<std::size_t, QDBusPendingCall> asks_;
};

}  // namespace nappaw::e2e
