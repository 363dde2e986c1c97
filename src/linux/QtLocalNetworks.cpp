/*
 * Parses the address text, refuses what cannot be a peer, then walks one snapshot of the
 * interfaces twice: first for this computer's own addresses, then for a subnet holding the
 * candidate. The first pass includes interfaces that are down, so an own address is refused before
 * any subnet can match it.
 */
#include "linux/QtLocalNetworks.hpp"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QString>

namespace nappaw {

bool QtLocalNetworks::containsPeer(std::string_view address) const {
    QHostAddress candidate;
    if (!candidate.setAddress(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))))
        return false;
    if (candidate.isLoopback() || candidate.isMulticast() || candidate.isBroadcast() || candidate.isNull())
        return false;
    // An IPv4 address written in IPv6 form is judged as IPv4.
    bool isV4 = false;
    const quint32 v4 = candidate.toIPv4Address(&isV4);
    if (isV4) candidate = QHostAddress(v4);

    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            QHostAddress own = entry.ip();
            // Scope ids count in QHostAddress equality; without them fe80::1%eth0 equals fe80::1.
            own.setScopeId({});
            QHostAddress plain = candidate;
            plain.setScopeId({});
            if (own == plain) return false;
        }
    }
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            // An unknown prefix length is -1, and a length of 0 would match every address of the
            // protocol.
            if (entry.ip().protocol() != candidate.protocol() || entry.prefixLength() <= 0) continue;
            // A link-local IPv6 address names its interface; it must be this one.
            if (candidate.isLinkLocal() && !candidate.scopeId().isEmpty() &&
                candidate.scopeId() != interface.name())
                continue;
            if (candidate.isInSubnet(entry.ip(), entry.prefixLength())) return true;
        }
    }
    return false;
}

}  // namespace nappaw
