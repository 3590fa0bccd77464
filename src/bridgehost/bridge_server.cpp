/*
 * Lets listed web pages create signing controls and call them over HTTPS on this computer. The
 * listener passes each request to `admit`, which judges it by its headers, and then to `handle`,
 * which parses the JSON body and runs the route. A created control lives in a Session, found again
 * by its token together with the origin that made it; its events gather in an EventQueue until the
 * page fetches them with a long poll. A session ends by release, by the sweeper when its page
 * falls silent, or with the server. Call `bind` before `serve`, because the Host check needs the
 * bound port.
 */
#include "bridgehost/bridge_server.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/json.h"
#include "common/log.h"
#include "https_listener.h"
#include "page_origin.h"
#include "platform/bytes.h"
#include "value_json.h"

namespace web {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

/// The names by which a page may reach the host.
constexpr std::string_view kHostNames[] = {"127.0.0.1", "localhost", "[::1]"};
constexpr size_t kTokenBytes = 16;
/// A long poll answers within this time, so that a page that has gone is noticed by the next one not coming.
constexpr auto kLongPoll = 20s;
/// An instance whose page has asked for nothing for this long has lost its page.
constexpr auto kAbandoned = 60s;
// With kAbandoned at 60 seconds, a silent page's session goes at the first sweep after that, so
// some 60 to 65 seconds after its last sign of life.
constexpr auto kSweepPeriod = 5s;
/// Pages of one site that may wait for events at the same time; one more is told to ask again a little later.
constexpr int kPollsPerOrigin = 16;

constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kBadRequest = 400;
constexpr int kTooMany = 429;

/// The events of one instance, waiting for the page's next long poll.
class EventQueue final : public EventSink {
public:
    void raise(std::string_view event, std::vector<Value> arguments) override {
        // The JSON is built before the lock is taken, so a waiting poll is held up only for the
        // push.
        Json::Value item;
        item["name"] = std::string(event);
        item["arguments"] = Json::arrayValue;
        for (const Value& argument : arguments)
            item["arguments"].append(value_to_json(argument));
        const std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(item));
        m_changed.notify_all();
    }

    /// A page waits for its events with one poll at a time: a new one ends the one before, which answers with none.
    uint64_t begin_poll() {
        const std::lock_guard lock(m_mutex);
        m_changed.notify_all();
        // The number is the caller's turn, to be handed to `take`. Raising it makes the condition
        // of an older waiting `take` true.
        return ++m_poll;
    }

    // Waits until there are events, the queue closes, a newer poll begins or the patience runs
    // out, then hands over all that is queued. An empty array is a normal answer, which the page
    // cannot tell from a timeout.
    Json::Value take(Clock::duration patience, uint64_t poll) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, patience, [&] { return m_closed || m_poll != poll || !m_events.empty(); });
        // An overtaken poll must leave the events where they are. If poll 1 waits and begin_poll
        // returns 2, poll 1 wakes, sees 2 instead of 1 and answers with none, and the events go to
        // poll 2.
        if (m_poll != poll)
            return Json::arrayValue;
        Json::Value events = Json::arrayValue;
        for (Json::Value& item : m_events)
            events.append(std::move(item));
        m_events.clear();
        return events;
    }

    // Ends a waiting poll at once and keeps later ones from waiting. Events already queued can
    // still be taken.
    void close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Json::Value> m_events;
    bool m_closed = false;
    uint64_t m_poll = 0;
};

// One control that a page has created, with what belongs to it. Requests hold it by shared_ptr, so
// it outlives its removal from the map until the last of them is done.
struct Session {
    std::string origin;
    std::string class_name;
    std::shared_ptr<EventQueue> events;
    // Lets one call at a time into the control, and guards `control` itself, which `end` resets
    // under it.
    std::mutex calling;
    // Null once the session has ended, so a call must test it after taking `calling`.
    std::unique_ptr<PageControl> control;
    // The steady clock's raw count, since requests write it while the sweeper reads it without a
    // common lock.
    std::atomic<Clock::rep> last_seen = Clock::now().time_since_epoch().count();
    /// A call may take long, as signing on the server does; its page waits for it meanwhile.
    std::atomic<int> calls_running = 0;

    void touch() { last_seen = Clock::now().time_since_epoch().count(); }
    bool abandoned(Clock::time_point now) const {
        // A running call keeps the session however long it takes. A page that keeps polling stays
        // too, as a poll lasts at most 20 seconds and touches the session at both ends.
        return calls_running == 0 && now - Clock::time_point(Clock::duration(last_seen.load())) > kAbandoned;
    }
};

std::string new_token() {
    Bytes random(kTokenBytes);
    // A failed or short read gives an empty token, which `create` treats as a failure, so no
    // session is ever stored under a weak or empty name.
    if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        return {};
    return to_hex(random);
}

// Tells the page what it may call: the names, parameter kinds and result kind of the methods, and
// the names of the events. `call_control` later finds a method by the same name.
Json::Value describe(const PageControl& control) {
    Json::Value description;
    description["methods"] = Json::arrayValue;
    for (const Method& method : control.methods()) {
        Json::Value item;
        item["name"] = std::string(method.name);
        item["parameters"] = Json::arrayValue;
        for (const Kind kind : method.parameters)
            item["parameters"].append(kind_name(kind));
        item["result"] = kind_name(method.result);
        if (!method.help.empty())
            item["help"] = std::string(method.help);
        description["methods"].append(std::move(item));
    }
    description["events"] = Json::arrayValue;
    for (const std::string_view event : control.events())
        description["events"].append(std::string(event));
    return description;
}

void answer(HttpResponse& response, int status, const Json::Value& body) {
    response.status = status;
    response.content_type = "application/json; charset=utf-8";
    response.body = json::write_compact_utf8(body);
}

void refuse(HttpResponse& response, int status, const std::string& why) {
    Json::Value body;
    body["error"] = why;
    answer(response, status, body);
}

}  // namespace

struct BridgeServer::Impl {
    BridgeSettings settings;
    ControlFactory factory;
    // Zero until `bind` succeeds. It is the port really bound, which may differ from the one in
    // the settings when that is 0.
    uint16_t port = 0;

    // Guards `sessions` and `polls`. Request handlers and the sweeper do not hold it while a
    // control works or a poll waits, since every other request would wait with them.
    std::mutex sessions_mutex;
    std::map<std::string, std::shared_ptr<Session>> sessions;
    std::thread sweeper;
    // Guards `stopping`, on which the sweeper sleeps.
    std::mutex sweeper_mutex;
    std::condition_variable sweeper_wakes;
    bool stopping = false;
    // Counts refusals over the server's whole life. A line is logged when the count is a power of
    // two: 1, 2, 4, 8 and so on, so 1000 refusals leave 10 lines.
    std::atomic<uint64_t> refusals = 0;
    /// Long polls that wait, for each origin.
    std::map<std::string, int> polls;
    /// Last, so that it goes first: its connections end before what their requests use.
    HttpsListener listener;

    // The callbacks keep `this`, so an Impl must not move once made; BridgeServer holds it by
    // pointer.
    Impl(BridgeSettings s, const HostIdentity& identity, ControlFactory f)
        : settings(std::move(s)),
          factory(std::move(f)),
          listener(
              identity, ConnectionLimits{},
              [this](const HttpRequest& request, HttpResponse& response) { return admit(request, response); },
              [this](const HttpRequest& request, HttpResponse& response) { handle(request, response); }) {}

    /// Why a request is refused before anything is done for it; empty when it may go on. The peer is of this user:
    /// the listener has closed every other connection.
    std::string check(const HttpRequest& request) const {
        const std::string host = request.header("host");
        // The Host must match a name and the port exactly, such as "localhost:8481" when the port
        // is 8481. A page that reaches this computer through another site's name sends that name
        // and is turned away.
        const std::string suffix = ":" + std::to_string(port);
        if (std::ranges::none_of(kHostNames, [&](std::string_view name) { return host == std::string(name) + suffix; }))
            return "The signing host answers only to its own address.";
        const std::string origin = request.header("origin");
        // `allows` would refuse "null" as well; the case comes first to give its own explanation,
        // because adding an origin to the list would not help such a page.
        if (origin == "null")
            return "This page has no web site of its own (it is a local file, or a frame in a sandbox), so it is not "
                   "listed and may not use the signing host. Open it from a site listed in the section [Origins] of "
                   "~/.config/vemo/WebBridge.ini.";
        if (!settings.allows(origin))
            return "This site is not listed, so it may not use the signing host. Add its origin to the section "
                   "[Origins] of ~/.config/vemo/WebBridge.ini and start the host again (systemctl --user restart "
                   "WebBridgeHost).";
        // Asked only for listed origins. The listing alone is not enough for a site on this
        // computer, because whoever holds the port decides what the page contains.
        if (where_served(origin, geteuid()) == OriginPlace::kNotHeldByUser)
            return "This site's address is a port of this computer, and a program of another user may hold it on one "
                   "of the addresses of its name, so the page may have come from anyone. Serve the page from a "
                   "program of your own on every address of the name (\"localhost\" is 127.0.0.1 and ::1), or list "
                   "the origin by the one address that your program holds.";
        return {};
    }

    /// Lets the page read the answer. A refused origin may read why it was refused, and nothing else; a page without
    /// an origin of its own ("null") is never listed, so all that it may read is its refusal.
    static void allow_reading(const HttpRequest& request, HttpResponse& response) {
        const std::string origin = request.header("origin");
        if (!origin.empty()) {
            response.headers.emplace_back("Access-Control-Allow-Origin", origin);
            // The answer names one origin, so a cache must not reuse it for a page of another.
            response.headers.emplace_back("Vary", "Origin");
        }
    }

    std::shared_ptr<Session> session_for(const Json::Value& body, const HttpRequest& request) {
        const std::lock_guard lock(sessions_mutex);
        const auto found = sessions.find(json::text_member(body, "token"));
        // The token alone does not open a session; the origin must be the one that created it.
        // Both failures give null, so the caller's answer does not reveal that a token exists.
        if (found == sessions.end() || found->second->origin != request.header("origin"))
            return nullptr;
        found->second->touch();
        return found->second;
    }

    void create(const Json::Value& body, const HttpRequest& request, HttpResponse& response) {
        const std::string class_name = json::text_member(body, "class");
        auto events = std::make_shared<EventQueue>();
        // The control gets the queue before there is a session, so events raised while it starts
        // are kept for the first poll.
        std::unique_ptr<PageControl> control = factory(class_name, events);
        const std::string token = new_token();
        if (!control || token.empty()) {
            QZ_LOG(kError) << "no control for class " << class_name;
            return refuse(response, kNotFound,
                          "The signing host has no control named " + class_name +
                              ", or cannot start it; its log "
                              "WebBridgeHost.log says which.");
        }
        // Must come before the control is moved into the session below.
        Json::Value description = describe(*control);
        description["token"] = token;
        auto session = std::make_shared<Session>();
        session->origin = request.header("origin");
        session->class_name = class_name;
        session->events = std::move(events);
        session->control = std::move(control);
        QZ_LOG(kInfo) << "created " << class_name << " for " << session->origin;
        {
            // Locked only to insert: starting a control may take time, and other pages' requests
            // need the map meanwhile.
            const std::lock_guard lock(sessions_mutex);
            sessions.emplace(token, std::move(session));
        }
        answer(response, 200, description);
    }

    void call(const Json::Value& body, const HttpRequest& request, HttpResponse& response) {
        const auto session = session_for(body, request);
        if (!session)
            return refuse(response, kNotFound, "This control has gone. Reload the page.");
        // Counted before waiting for `calling`, so that a call queued behind a long one also keeps
        // the sweeper away.
        ++session->calls_running;
        {
            // The page may be released meanwhile, which ends its control under this lock.
            const std::lock_guard lock(session->calling);
            if (session->control)
                call_control(*session->control, body, response);
            else
                refuse(response, kNotFound, "This control has gone. Reload the page.");
        }
        // Touched before the count drops. In the other order the sweeper could see no running call
        // and a time from before a long call, and drop the session.
        session->touch();
        --session->calls_running;
    }

    // Runs one call on a control whose `calling` lock the caller holds. The method is looked up by
    // name, each argument is converted to the kind its parameter declares, and the control is
    // called only when all of them fit.
    static void call_control(PageControl& control, const Json::Value& body, HttpResponse& response) {
        const std::string name = json::text_member(body, "method");
        const std::span<const Method> methods = control.methods();
        const auto method = std::ranges::find(methods, name, &Method::name);
        if (method == methods.end())
            return refuse(response, kBadRequest, "The control has no method " + name + ".");
        const Json::Value& given = json::member(body, "arguments");
        // Too many arguments are refused here, while missing ones are read as JSON null, and the
        // conversion decides whether null will do. For two parameters and ["a"], the second is
        // converted from null.
        if (given.size() > method->parameters.size())
            return refuse(response, kBadRequest, name + " takes fewer arguments.");
        std::vector<Value> arguments;
        for (Json::ArrayIndex i = 0; i < method->parameters.size(); ++i) {
            auto argument = value_from_json(given.isArray() ? given[i] : Json::Value(), method->parameters[i]);
            if (!argument)
                return refuse(response, kBadRequest,
                              "Argument " + std::to_string(i + 1) + " of " + name + " must be a " +
                                  kind_name(method->parameters[i]) + ".");
            arguments.push_back(std::move(*argument));
        }
        Json::Value result;
        // The control knows its methods by their position in methods(): the third one is called
        // with 2.
        result["result"] = value_to_json(control.call(static_cast<size_t>(method - methods.begin()), arguments));
        answer(response, 200, result);
    }

    void poll(const Json::Value& body, const HttpRequest& request, HttpResponse& response) {
        const auto session = session_for(body, request);
        if (!session)
            return refuse(response, kNotFound, "This control has gone. Reload the page.");
        // One site's pages cannot hold the host: each page waits with one poll, and a site with many pages.
        const uint64_t turn = session->events->begin_poll();
        {
            const std::lock_guard lock(sessions_mutex);
            // The first poll of an origin finds a fresh count of 0; with 16 waiting, the
            // seventeenth is refused without being counted. From the increment on, the count must
            // be given back below.
            if (polls[session->origin] >= kPollsPerOrigin)
                return refuse(response, kTooMany, "Too many pages of this site wait for events; ask again later.");
            ++polls[session->origin];
        }
        Json::Value events;
        events["events"] = session->events->take(kLongPoll, turn);
        {
            const std::lock_guard lock(sessions_mutex);
            // Dropping the entry at zero keeps the map to origins that have a poll waiting.
            if (--polls[session->origin] == 0)
                polls.erase(session->origin);
        }
        session->touch();
        answer(response, 200, events);
    }

    // Answers with success even when the token is unknown or belongs to another origin, so a page
    // may release twice.
    void release(const Json::Value& body, const HttpRequest& request, HttpResponse& response) {
        std::shared_ptr<Session> session;
        {
            const std::lock_guard lock(sessions_mutex);
            const auto found = sessions.find(json::text_member(body, "token"));
            if (found != sessions.end() && found->second->origin == request.header("origin")) {
                session = found->second;
                sessions.erase(found);
            }
        }
        // Outside the sessions lock, because `end` waits for a call in progress, which can take
        // long.
        end(session);
        answer(response, 200, Json::objectValue);
    }

    // Ends a session, which release and the sweeper have already taken out of the map. Null is
    // allowed and does nothing.
    static void end(const std::shared_ptr<Session>& session) {
        if (!session)
            return;
        // Closed first, so a waiting poll answers at once and need not wait for a running call to
        // finish.
        session->events->close();
        const std::lock_guard lock(session->calling);
        QZ_LOG(kInfo) << "released " << session->class_name << " of " << session->origin;
        // Destroyed here and not with the session, since a request may still hold the session. A
        // call that was waiting for the lock then finds null and tells its page that the control
        // has gone.
        session->control.reset();
    }

    void sweep() {
        std::unique_lock wait_lock(sweeper_mutex);
        // The wait returns false after each period without a stop, which runs a sweep, and true as
        // soon as `stopping` is set, which ends the thread.
        while (!sweeper_wakes.wait_for(wait_lock, kSweepPeriod, [&] { return stopping; })) {
            std::vector<std::shared_ptr<Session>> gone;
            {
                const std::lock_guard lock(sessions_mutex);
                for (auto it = sessions.begin(); it != sessions.end();)
                    if (it->second->abandoned(Clock::now())) {
                        // Collected first and ended after the lock is released, so that a slow
                        // control does not block the lookup of other sessions.
                        gone.push_back(it->second);
                        it = sessions.erase(it);
                    } else {
                        ++it;
                    }
            }
            for (const auto& session : gone)
                end(session);
        }
    }

    using Route = void (Impl::*)(const Json::Value&, const HttpRequest&, HttpResponse&);

    /// Decides from the headers, before the body is read: anything refused here costs the host no body.
    bool admit(const HttpRequest& request, HttpResponse& response) {
        // Comes before the check, as the browser would otherwise hide the reason for a refusal
        // from the page.
        allow_reading(request, response);
        if (const std::string why = check(request); !why.empty()) {
            // Any web site may send requests without end; the log tells of them ever more rarely.
            if (const uint64_t count = ++refusals; std::has_single_bit(count))
                QZ_LOG(kWarn) << "refused " << request.method << ' ' << request.path << " from "
                              << request.header("origin") << " (refusal " << count << "): " << why;
            refuse(response, kForbidden, why);
            return false;
        }
        // A page on the public web asks first whether it may reach a private address.
        if (request.method == "OPTIONS") {
            // The preflight is answered here in full, and returning false keeps `handle` from
            // running. The browser may reuse the answer for 600 seconds.
            response.status = 204;
            response.headers.insert(response.headers.end(), {{"Access-Control-Allow-Methods", "POST"},
                                                             {"Access-Control-Allow-Headers", "Content-Type"},
                                                             {"Access-Control-Allow-Private-Network", "true"},
                                                             {"Access-Control-Max-Age", "600"}});
            return false;
        }
        if (request.method != "POST" || !routes().contains(request.path)) {
            refuse(response, kNotFound, "The signing host has no such request.");
            return false;
        }
        return true;
    }

    // The paths that `admit` lets through and `handle` runs. Both use this one table, so the
    // lookup by `at` in `handle` finds each admitted path.
    static const std::map<std::string, Route>& routes() {
        static const std::map<std::string, Route> known = {
            {"/create", &Impl::create}, {"/call", &Impl::call}, {"/events", &Impl::poll}, {"/release", &Impl::release}};
        return known;
    }

    /// A request that `admit` let in, with its body.
    void handle(const HttpRequest& request, HttpResponse& response) {
        const auto body = json::read_utf8(request.body);
        if (!body || !body->isObject())
            return refuse(response, kBadRequest, "The request is no JSON object.");
        (this->*routes().at(request.path))(*body, request, response);
    }
};

BridgeServer::BridgeServer(BridgeSettings settings, const HostIdentity& identity, ControlFactory factory)
    : m_impl(std::make_unique<Impl>(std::move(settings), identity, std::move(factory))) {}

BridgeServer::~BridgeServer() {
    // The sweeper is told to stop before it is joined, and joined before the sessions end, so it
    // no longer touches them when their controls are destroyed.
    stop();
    if (m_impl->sweeper.joinable())
        m_impl->sweeper.join();
    const std::lock_guard lock(m_impl->sessions_mutex);
    for (const auto& [token, session] : m_impl->sessions)
        Impl::end(session);
}

bool BridgeServer::bind() {
    // On failure the port stays 0, and that is what the result reports.
    if (m_impl->listener.bind(m_impl->settings.port))
        m_impl->port = m_impl->listener.port();
    return m_impl->port != 0;
}

uint16_t BridgeServer::port() const {
    return m_impl->port;
}

void BridgeServer::serve() {
    {
        const std::lock_guard lock(m_impl->sweeper_mutex);
        // A stop that came before serving is honoured: no thread is started and the listener does
        // not serve.
        if (m_impl->stopping)
            return;
    }
    m_impl->sweeper = std::thread(&Impl::sweep, m_impl.get());
    m_impl->listener.serve();
}

void BridgeServer::stop() {
    {
        const std::lock_guard lock(m_impl->sweeper_mutex);
        // Set under the mutex, so the sweeper cannot miss the wake-up between testing the flag and
        // going to sleep.
        m_impl->stopping = true;
        m_impl->sweeper_wakes.notify_all();
    }
    {
        const std::lock_guard lock(m_impl->sessions_mutex);
        // Wakes the waiting polls before the listener stops, as each could otherwise wait up to 20
        // seconds more. The controls themselves stay until the destructor.
        for (const auto& [token, session] : m_impl->sessions)
            session->events->close();
    }
    m_impl->listener.stop();
}

}  // namespace web
