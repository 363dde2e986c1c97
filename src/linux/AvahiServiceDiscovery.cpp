/*
 * Keeps publications, browses and one-shot resolves going on one Avahi client, and sets the first
 * two up again when a lost daemon returns. The public methods file an entry under a fresh id in
 * the shared State and start the matching Avahi object if the client runs. Avahi's static
 * callbacks find their entry through the userdata pointer, update it and post the outcome to the
 * run loop. Posted tasks hold a weak reference to State, and those for publications and browses
 * look the entry up by id again, so a report for a withdrawn one is dropped. Groups, browsers and
 * resolvers are freed before their client.
 */
#include "linux/AvahiServiceDiscovery.hpp"

#include <net/if.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include "linux/AvahiQtPoll.hpp"

namespace nappaw {

namespace {

// How often a client that lost the bus tries again.
constexpr double kReconnectSeconds = 10.0;
// Names tried after a collision before the publication gives up.
constexpr int kMaxRenames = 12;

AvahiProtocol protocolOf(DiscoveredService::Family family) {
    switch (family) {
        case DiscoveredService::Family::ipv4:
            return AVAHI_PROTO_INET;
        case DiscoveredService::Family::ipv6:
            return AVAHI_PROTO_INET6;
        case DiscoveredService::Family::any:
            return AVAHI_PROTO_UNSPEC;
    }
    // Reached only by a value outside the enumerators; it leaves the protocol open, as `any` does.
    return AVAHI_PROTO_UNSPEC;
}

// The reverse of protocolOf: an unspecified protocol becomes `any`, so a family stored from a
// sighting turns back into the same protocol when it is resolved.
DiscoveredService::Family familyOf(AvahiProtocol protocol) {
    if (protocol == AVAHI_PROTO_INET) return DiscoveredService::Family::ipv4;
    if (protocol == AVAHI_PROTO_INET6) return DiscoveredService::Family::ipv6;
    return DiscoveredService::Family::any;
}

// A numeric address a socket can connect to; IPv6 link-local ones carry their interface.
std::string addressText(const AvahiAddress& address, AvahiIfIndex interface) {
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, &address);
    std::string out = text;
    // Link-local is fe80::/10: first byte 0xfe, top two bits of the second 10. So fe80 and febf
    // match (0xbf & 0xc0 is 0x80) while fec0 does not. For fe80::1 on an interface named eth0 the
    // text becomes "fe80::1%eth0"; if the index has no name any more, the address goes out without
    // a suffix.
    if (address.proto == AVAHI_PROTO_INET6 && address.data.ipv6.address[0] == 0xfe &&
        (address.data.ipv6.address[1] & 0xc0) == 0x80 && interface > 0) {
        char name[IF_NAMESIZE] = {};
        if (if_indextoname(static_cast<unsigned>(interface), name)) out += std::string("%") + name;
    }
    return out;
}

}  // namespace

// Held by a shared_ptr so that timers, posted tasks and handles can keep weak references and do
// nothing once it is gone. Avahi gets raw pointers to it and to its entries, so these must stay at
// their address while an Avahi object refers to them.
struct AvahiServiceDiscovery::State : std::enable_shared_from_this<State> {
    struct Publication {
        State* state = nullptr;
        std::uint64_t id = 0;
        // The name now in use: rename() overwrites it, and a registration after a reconnect starts
        // from the changed name.
        std::string name;
        std::string type;
        std::uint16_t port = 0;
        Published published;
        AvahiEntryGroup* group = nullptr;
        // Set once an outcome has been posted; later outcomes of the same publication are not
        // reported.
        bool reported = false;
        // Counts over the publication's whole life; a reconnect does not set it back.
        int renames = 0;
    };
    struct Known {
        DiscoveredService service;
        // Each interface and protocol pair the service is currently seen on, without duplicates;
        // an entry in `known` has at least one.
        std::vector<std::pair<AvahiIfIndex, AvahiProtocol>> sightings;
    };
    struct Browse {
        State* state = nullptr;
        std::uint64_t id = 0;
        std::string type;
        Results results;
        AvahiServiceBrowser* browser = nullptr;
        std::vector<Known> known;
    };
    struct Resolve {
        State* state = nullptr;
        std::uint64_t id = 0;
        Resolved resolved;
        AvahiServiceResolver* resolver = nullptr;
    };

    explicit State(RunLoop& loop) : runLoop(loop) {}

    // Freeing the client also frees the objects made with it, so it comes last; the other way
    // round these loops would free them a second time.
    ~State() {
        for (auto& [id, p] : publications)
            if (p->group) avahi_entry_group_free(p->group);
        for (auto& [id, b] : browses)
            if (b->browser) avahi_service_browser_free(b->browser);
        for (auto& [id, r] : resolves)
            if (r->resolver) avahi_service_resolver_free(r->resolver);
        if (client) avahi_client_free(client);
    }

    // ------------------------------------------------------------ the client

    void connectClient() {
        int error = 0;
        // No-fail: a missing daemon leaves the client waiting for it instead of failing.
        AvahiClient* made = avahi_client_new(poll.api(), AVAHI_CLIENT_NO_FAIL, &State::clientCallback, this, &error);
        // The callback may already have stored the client while avahi_client_new was running. A
        // null client here means that creation failed outright, so another attempt is timed.
        if (!client) client = made;
        if (!client) scheduleReconnect();
    }

    void scheduleReconnect() {
        reconnect = runLoop.schedule(kReconnectSeconds, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->reconnect = {};
                self->connectClient();
            }
        });
    }

    static void clientCallback(AvahiClient* c, AvahiClientState clientState, void* userdata) {
        auto* self = static_cast<State*>(userdata);
        // Runs inside avahi_client_new too, before it returned the client.
        if (!self->client) self->client = c;
        self->clientChanged(clientState);
    }

    void clientChanged(AvahiClientState clientState) {
        switch (clientState) {
            // Also reached after a host name change, not just after a connect. Groups were dropped
            // by then and are made anew, while browsers that stayed in place are skipped by
            // startBrowser.
            case AVAHI_CLIENT_S_RUNNING:
                running = true;
                for (auto& [id, p] : publications) registerService(*p);
                for (auto& [id, b] : browses) startBrowser(*b);
                return;
            case AVAHI_CLIENT_S_REGISTERING:
            case AVAHI_CLIENT_S_COLLISION:
                // The host's name is being (re)established: services go back up once
                // the client runs again.
                for (auto& [id, p] : publications) dropGroup(*p);
                return;
            case AVAHI_CLIENT_CONNECTING:
                lostDaemon();
                return;
            case AVAHI_CLIENT_FAILURE:
                lostDaemon();
                // Freed from the run loop, not inside its own callback.
                runLoop.post([weak = weak_from_this()] {
                    // By the time this runs, an earlier task may have freed the client already, or
                    // it may be running; both end here. Otherwise the free is clean to do, because
                    // lostDaemon has cleared the pointers to groups, browsers and resolvers, and
                    // with `running` false no new ones are made.
                    auto self = weak.lock();
                    if (!self || self->running || !self->client) return;
                    avahi_client_free(self->client);
                    self->client = nullptr;
                    self->scheduleReconnect();
                });
                return;
        }
    }

    // Publications and browses keep their entries for the next S_RUNNING. Resolves are one-shot,
    // so they end here with `unavailable`.
    void lostDaemon() {
        running = false;
        for (auto& [id, p] : publications) dropGroup(*p);
        for (auto& [id, b] : browses) {
            if (b->browser) avahi_service_browser_free(b->browser);
            b->browser = nullptr;
            // An empty list is reported only if there was something to take back.
            if (!b->known.empty()) {
                b->known.clear();
                reportResults(*b);
            }
        }
        // Emptying the map first means that a handle dropped later no longer finds its id and
        // cannot free the resolver again.
        auto pending = std::exchange(resolves, {});
        for (auto& [id, r] : pending) {
            if (r->resolver) avahi_service_resolver_free(r->resolver);
            postResolved(std::move(r->resolved), std::unexpected(ServiceDiscoveryError::unavailable));
        }
    }

    // ------------------------------------------------------------ publishing

    void dropGroup(Publication& p) {
        if (p.group) avahi_entry_group_free(p.group);
        p.group = nullptr;
    }

    // Makes the group if there is none, adds the service and commits. A name taken locally shows
    // at once as AVAHI_ERR_COLLISION and is retried here under the next name; one taken elsewhere
    // on the network shows after the commit, in groupCallback. Success is reported from there too,
    // once the group is established.
    void registerService(Publication& p) {
        if (!running || !client) return;
        if (!p.group) p.group = avahi_entry_group_new(client, &State::groupCallback, &p);
        if (!p.group) return reportPublished(p, ServiceDiscoveryError::failed);
        for (;;) {
            const int added = avahi_entry_group_add_service(p.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                            AvahiPublishFlags{}, p.name.c_str(), p.type.c_str(),
                                                            nullptr, nullptr, p.port, nullptr);
            if (added == AVAHI_ERR_COLLISION && rename(p)) continue;
            if (added < 0) return reportPublished(p, added == AVAHI_ERR_COLLISION ? ServiceDiscoveryError::collision
                                                                                  : ServiceDiscoveryError::failed);
            break;
        }
        if (avahi_entry_group_commit(p.group) < 0) reportPublished(p, ServiceDiscoveryError::failed);
    }

    // The daemon's next name for a taken one ("name #2", ...); false once too many were tried.
    static bool rename(Publication& p) {
        // With kMaxRenames at 12, calls 1 to 12 each supply a new name and the 13th returns false,
        // which ends in a `collision` report.
        if (++p.renames > kMaxRenames) return false;
        char* next = avahi_alternative_service_name(p.name.c_str());
        if (!next) return false;
        p.name = next;
        avahi_free(next);
        return true;
    }

    static void groupCallback(AvahiEntryGroup* group, AvahiEntryGroupState groupState, void* userdata) {
        auto& p = *static_cast<Publication*>(userdata);
        // Covers a call that comes before avahi_entry_group_new has returned, so that
        // registerService and dropGroup see the same group.
        if (!p.group) p.group = group;
        switch (groupState) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                p.state->reportPublished(p, std::nullopt);
                return;
            case AVAHI_ENTRY_GROUP_COLLISION:
                if (!rename(p)) return p.state->reportPublished(p, ServiceDiscoveryError::collision);
                // Empties the group but keeps it, so registerService reuses it and adds the
                // service under its new name alone.
                avahi_entry_group_reset(group);
                p.state->registerService(p);
                return;
            case AVAHI_ENTRY_GROUP_FAILURE:
                p.state->reportPublished(p, ServiceDiscoveryError::failed);
                return;
            case AVAHI_ENTRY_GROUP_UNCOMMITED:
            case AVAHI_ENTRY_GROUP_REGISTERING:
                return;
        }
    }

    // The first outcome wins. A publication made without a daemon reports `unavailable`; when the
    // daemon appears and the group is established, the service is up but no second report follows.
    void reportPublished(Publication& p, std::optional<ServiceDiscoveryError> error) {
        if (p.reported) return;
        p.reported = true;
        runLoop.post([weak = weak_from_this(), id = p.id, error] {
            auto self = weak.lock();
            if (!self) return;
            const auto it = self->publications.find(id);
            if (it == self->publications.end() || !it->second->published) return;
            // Moved out before the call, so the callback may drop its own handle and erase this
            // entry while it runs.
            auto published = std::move(it->second->published);
            if (error)
                published(std::unexpected(*error));
            else
                published({});
        });
    }

    // ------------------------------------------------------------ browsing

    void startBrowser(Browse& b) {
        // The browser check keeps a browse from getting a second browser when the client passes
        // through REGISTERING and back to RUNNING without losing the daemon.
        if (!running || !client || b.browser) return;
        b.browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, b.type.c_str(), nullptr,
                                              AvahiLookupFlags{}, &State::browseCallback, &b);
    }

    static void browseCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                               AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                               AvahiLookupResultFlags, void* userdata) {
        auto& b = *static_cast<Browse*>(userdata);
        switch (event) {
            case AVAHI_BROWSER_NEW:
            case AVAHI_BROWSER_REMOVE:
                if (!name || !type || !domain) return;
                if (b.state->sighted(b, event == AVAHI_BROWSER_NEW, interface, protocol, name, type, domain))
                    b.state->reportResults(b);
                return;
            case AVAHI_BROWSER_FAILURE:
                if (!b.known.empty()) {
                    b.known.clear();
                    b.state->reportResults(b);
                }
                return;
            // No report at the end of the first scan: a browse that has found nothing stays
            // silent.
            case AVAHI_BROWSER_CACHE_EXHAUSTED:
            case AVAHI_BROWSER_ALL_FOR_NOW:
                return;
        }
    }

    // One service seen on several interfaces and address families is one result; it
    // goes when its last sighting does. True when the results changed.
    bool sighted(Browse& b, bool appeared, AvahiIfIndex interface, AvahiProtocol protocol, const char* name,
                 const char* type, const char* domain) {
        // Name, type and domain together identify a service; interface and protocol tell its
        // sightings apart.
        const auto it = std::ranges::find_if(b.known, [&](const Known& k) {
            return k.service.name == name && k.service.type == type && k.service.domain == domain;
        });
        const std::pair sighting{interface, protocol};
        if (!appeared) {
            // Also the case for a service that was left out because the list was full.
            if (it == b.known.end()) return false;
            std::erase(it->sightings, sighting);
            if (it->sightings.empty()) {
                b.known.erase(it);
                return true;
            }
            // Resolve where it is still seen.
            it->service.interfaceIndex = it->sightings.front().first;
            it->service.family = familyOf(it->sightings.front().second);
            return false;
        }
        // Seen on interface 2 over IPv6 and then IPv4, a service stays one entry with two
        // sightings, and its family turns from ipv6 to ipv4. Losing the IPv4 sighting leaves the
        // IPv6 one in front and the family goes back to ipv6; losing that one too erases the
        // entry.
        if (it != b.known.end()) {
            if (std::ranges::find(it->sightings, sighting) == it->sightings.end()) it->sightings.push_back(sighting);
            // IPv4 first: its addresses need no interface to reach.
            if (protocol == AVAHI_PROTO_INET && it->service.family != DiscoveredService::Family::ipv4) {
                it->service.interfaceIndex = interface;
                it->service.family = DiscoveredService::Family::ipv4;
            }
            return false;
        }
        if (b.known.size() >= kMaxBrowseResults) return false;
        b.known.push_back(Known{DiscoveredService{name, type, domain, interface, familyOf(protocol)}, {sighting}});
        return true;
    }

    // Each report carries the full list, copied now, so changes made before the task runs do not
    // alter it.
    void reportResults(Browse& b) {
        std::vector<DiscoveredService> list;
        list.reserve(b.known.size());
        for (const auto& k : b.known) list.push_back(k.service);
        runLoop.post([weak = weak_from_this(), id = b.id, list = std::move(list)] {
            auto self = weak.lock();
            if (!self) return;
            const auto it = self->browses.find(id);
            if (it != self->browses.end()) it->second->results(list);
        });
    }

    // ------------------------------------------------------------ resolving

    static void resolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                                AvahiResolverEvent event, const char*, const char*, const char*, const char*,
                                const AvahiAddress* address, std::uint16_t port, AvahiStringList*,
                                AvahiLookupResultFlags, void* userdata) {
        // One answer ends a resolve, whether found or failed. The callback, the id and the State
        // reference are taken out of `r` first, since erasing the entry destroys it. An answer
        // without an address or with port 0 counts as `notFound`.
        auto& r = *static_cast<Resolve*>(userdata);
        State& state = *r.state;
        std::expected<ResolvedService, ServiceDiscoveryError> result =
            std::unexpected(ServiceDiscoveryError::notFound);
        if (event == AVAHI_RESOLVER_FOUND && address && port != 0)
            result = ResolvedService{{addressText(*address, interface)}, port};
        auto resolved = std::move(r.resolved);
        const auto id = r.id;
        avahi_service_resolver_free(resolver);
        state.resolves.erase(id);  // r is gone from here on
        state.postResolved(std::move(resolved), std::move(result));
    }

    void postResolved(Resolved resolved, std::expected<ResolvedService, ServiceDiscoveryError> result) {
        runLoop.post([weak = weak_from_this(), resolved = std::move(resolved), result = std::move(result)] {
            if (weak.lock()) resolved(result);
        });
    }

    RunLoop& runLoop;
    AvahiQtPoll poll;
    AvahiClient* client = nullptr;
    // True from S_RUNNING until lostDaemon; a host name being re-established does not clear it.
    bool running = false;
    TimerHandle reconnect;
    // Shared by the three maps and never counted back, so a late task or handle cannot hit a newer
    // entry.
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::unique_ptr<Publication>> publications;
    std::map<std::uint64_t, std::unique_ptr<Browse>> browses;
    std::map<std::uint64_t, std::unique_ptr<Resolve>> resolves;
};

AvahiServiceDiscovery::AvahiServiceDiscovery(RunLoop& runLoop) : state_(std::make_shared<State>(runLoop)) {
    // Not done in State's constructor: weak_from_this() yields an empty reference until the
    // shared_ptr owns the object, and connecting may already post tasks or time a retry.
    state_->connectClient();
}

AvahiServiceDiscovery::~AvahiServiceDiscovery() = default;

bool AvahiServiceDiscovery::available() const { return state_->running; }

DiscoveryHandle AvahiServiceDiscovery::publish(std::string name, std::string type, std::uint16_t port,
                                               Published published) {
    auto& state = *state_;
    const auto id = state.nextId++;
    auto p = std::make_unique<State::Publication>();
    p->state = &state;
    p->id = id;
    p->name = std::move(name);
    p->type = std::move(type);
    p->port = port;
    p->published = std::move(published);
    // The reference stays good after the move below, as the entry itself remains where it is on
    // the heap.
    auto& publication = *p;
    state.publications.emplace(id, std::move(p));
    if (state.running)
        state.registerService(publication);
    else
        state.reportPublished(publication, ServiceDiscoveryError::unavailable);
    // Withdraws the service. The weak reference lets the handle outlive this object, in which case
    // there is nothing left to undo.
    return DiscoveryHandle([weak = std::weak_ptr(state_), id] {
        auto self = weak.lock();
        if (!self) return;
        const auto it = self->publications.find(id);
        if (it == self->publications.end()) return;
        self->dropGroup(*it->second);
        self->publications.erase(it);
    });
}

DiscoveryHandle AvahiServiceDiscovery::browse(std::string type, Results results) {
    auto& state = *state_;
    const auto id = state.nextId++;
    auto b = std::make_unique<State::Browse>();
    b->state = &state;
    b->id = id;
    b->type = std::move(type);
    b->results = std::move(results);
    auto& browse = *b;
    state.browses.emplace(id, std::move(b));
    // Does nothing while the daemon is away; the entry waits in the map and clientChanged starts
    // it.
    state.startBrowser(browse);
    return DiscoveryHandle([weak = std::weak_ptr(state_), id] {
        auto self = weak.lock();
        if (!self) return;
        const auto it = self->browses.find(id);
        if (it == self->browses.end()) return;
        if (it->second->browser) avahi_service_browser_free(it->second->browser);
        self->browses.erase(it);
    });
}

DiscoveryHandle AvahiServiceDiscovery::resolve(const DiscoveredService& service, Resolved resolved) {
    auto& state = *state_;
    // Unlike a publication or a browse, a resolve is not kept for later: without a daemon it fails
    // now and gets an empty handle.
    if (!state.running || !state.client) {
        state.postResolved(std::move(resolved), std::unexpected(ServiceDiscoveryError::unavailable));
        return {};
    }
    const auto id = state.nextId++;
    auto r = std::make_unique<State::Resolve>();
    r->state = &state;
    r->id = id;
    r->resolved = std::move(resolved);
    auto& entry = *r;
    state.resolves.emplace(id, std::move(r));
    // The address asked for is of the sighting's own family: a service seen over IPv4 is
    // reached at its IPv4 address, not at whichever of its addresses the daemon finds first.
    entry.resolver = avahi_service_resolver_new(
        state.client, service.interfaceIndex > 0 ? service.interfaceIndex : AVAHI_IF_UNSPEC,
        protocolOf(service.family), service.name.c_str(), service.type.c_str(),
        service.domain.empty() ? nullptr : service.domain.c_str(), protocolOf(service.family), AvahiLookupFlags{},
        &State::resolveCallback, &entry);
    if (!entry.resolver) {
        // The callback is saved before the erase, which destroys `entry`.
        auto failed = std::move(entry.resolved);
        state.resolves.erase(id);
        state.postResolved(std::move(failed), std::unexpected(ServiceDiscoveryError::failed));
        return {};
    }
    return DiscoveryHandle([weak = std::weak_ptr(state_), id] {
        auto self = weak.lock();
        if (!self) return;
        // The id is gone once the resolve was answered or the daemon lost; the resolver was freed
        // then.
        const auto it = self->resolves.find(id);
        if (it == self->resolves.end()) return;
        if (it->second->resolver) avahi_service_resolver_free(it->second->resolver);
        self->resolves.erase(it);
    });
}

}  // namespace nappaw
