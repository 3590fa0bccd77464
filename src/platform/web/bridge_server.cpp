#include "web/bridge_server.h"

#include <httplib.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/json.h"
#include "common/log.h"
#include "platform/bytes.h"
#include "tcp_peer.h"
#include "value_json.h"

namespace web {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kLoopback[] = "127.0.0.1";
constexpr size_t kTokenBytes = 16;
/// A long poll answers within this time, so that a page that has gone is noticed by the next one not coming.
constexpr auto kLongPoll = 20s;
/// An instance whose page has asked for nothing for this long has lost its page.
constexpr auto kAbandoned = 60s;
constexpr auto kSweepPeriod = 5s;
/// Parameters may carry a whole document in Base64.
constexpr size_t kLargestRequest = 64 << 20;
/// Each page holds one long poll open and makes one call at a time.
constexpr size_t kServingThreads = 64;

constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kBadRequest = 400;

/// The events of one instance, waiting for the page's next long poll.
class EventQueue final : public EventSink {
public:
    void raise(std::string_view event, std::vector<Value> arguments) override {
        Json::Value item;
        item["name"] = std::string(event);
        item["arguments"] = Json::arrayValue;
        for (const Value& argument : arguments)
            item["arguments"].append(value_to_json(argument));
        const std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(item));
        m_changed.notify_all();
    }

    Json::Value take(Clock::duration patience) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, patience, [&] { return m_closed || !m_events.empty(); });
        Json::Value events = Json::arrayValue;
        for (Json::Value& item : m_events)
            events.append(std::move(item));
        m_events.clear();
        return events;
    }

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
};

struct Session {
    std::string origin;
    std::string class_name;
    std::shared_ptr<EventQueue> events;
    std::mutex calling;
    std::unique_ptr<PageControl> control;
    std::atomic<Clock::rep> last_seen = Clock::now().time_since_epoch().count();
    /// A call may take long, as signing on the server does; its page waits for it meanwhile.
    std::atomic<int> calls_running = 0;

    void touch() { last_seen = Clock::now().time_since_epoch().count(); }
    bool abandoned(Clock::time_point now) const {
        return calls_running == 0 && now - Clock::time_point(Clock::duration(last_seen.load())) > kAbandoned;
    }
};

std::string new_token() {
    Bytes random(kTokenBytes);
    if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        return {};
    return to_hex(random);
}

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

void answer(httplib::Response& response, int status, const Json::Value& body) {
    response.status = status;
    response.set_content(json::write_compact_utf8(body), "application/json; charset=utf-8");
}

void refuse(httplib::Response& response, int status, const std::string& why) {
    Json::Value body;
    body["error"] = why;
    answer(response, status, body);
}

}  // namespace

struct BridgeServer::Impl {
    BridgeSettings settings;
    ControlFactory factory;
    httplib::Server server;
    uint16_t port = 0;

    std::mutex sessions_mutex;
    std::map<std::string, std::shared_ptr<Session>> sessions;
    std::thread sweeper;
    std::mutex sweeper_mutex;
    std::condition_variable sweeper_wakes;
    bool stopping = false;
    bool serving = false;
    std::atomic<bool> served = false;
    std::atomic<uint64_t> refusals = 0;

    Impl(BridgeSettings s, ControlFactory f) : settings(std::move(s)), factory(std::move(f)) {}

    /// Why a request is refused before anything is done for it; empty when it may go on.
    std::string check(const httplib::Request& request) const {
        const auto uid = loopback_peer_uid(request.remote_addr, static_cast<uint16_t>(request.remote_port), port);
        if (!uid || *uid != geteuid())
            return "The signing host on this port belongs to another user of this computer. Move your own to a port of "
                   "its own with [Bridge] Port= in ~/.config/vemo/WebBridge.ini, and tell this page that port.";
        const std::string host = request.get_header_value("Host");
        const std::string suffix = ":" + std::to_string(port);
        if (host != kLoopback + suffix && host != "localhost" + suffix)
            return "The signing host answers only to its own address.";
        if (!settings.allows(request.get_header_value("Origin")))
            return "This site may not use the signing host. Add its origin to the section [Origins] of "
                   "~/.config/vemo/WebBridge.ini and start the host again.";
        return {};
    }

    /// Lets the page read the answer. A refused origin may read why it was refused, and nothing else.
    static void allow_reading(const httplib::Request& request, httplib::Response& response) {
        const std::string origin = request.get_header_value("Origin");
        if (!origin.empty() && origin != "null") {
            response.set_header("Access-Control-Allow-Origin", origin);
            response.set_header("Vary", "Origin");
        }
    }

    std::shared_ptr<Session> session_for(const Json::Value& body, const httplib::Request& request) {
        const std::lock_guard lock(sessions_mutex);
        const auto found = sessions.find(json::text_member(body, "token"));
        if (found == sessions.end() || found->second->origin != request.get_header_value("Origin"))
            return nullptr;
        found->second->touch();
        return found->second;
    }

    void create(const Json::Value& body, const httplib::Request& request, httplib::Response& response) {
        const std::string class_name = json::text_member(body, "class");
        auto events = std::make_shared<EventQueue>();
        std::unique_ptr<PageControl> control = factory(class_name, events);
        const std::string token = new_token();
        if (!control || token.empty()) {
            QZ_LOG(kError) << "no control for class " << class_name;
            return refuse(response, kNotFound,
                          "The signing host has no control named " + class_name +
                              ", or cannot start it; its log "
                              "WebBridgeHost.log says which.");
        }
        Json::Value description = describe(*control);
        description["token"] = token;
        auto session = std::make_shared<Session>();
        session->origin = request.get_header_value("Origin");
        session->class_name = class_name;
        session->events = std::move(events);
        session->control = std::move(control);
        QZ_LOG(kInfo) << "created " << class_name << " for " << session->origin;
        {
            const std::lock_guard lock(sessions_mutex);
            sessions.emplace(token, std::move(session));
        }
        answer(response, 200, description);
    }

    void call(const Json::Value& body, const httplib::Request& request, httplib::Response& response) {
        const auto session = session_for(body, request);
        if (!session)
            return refuse(response, kNotFound, "This control has gone. Reload the page.");
        ++session->calls_running;
        {
            // The page may be released meanwhile, which ends its control under this lock.
            const std::lock_guard lock(session->calling);
            if (session->control)
                call_control(*session->control, body, response);
            else
                refuse(response, kNotFound, "This control has gone. Reload the page.");
        }
        session->touch();
        --session->calls_running;
    }

    static void call_control(PageControl& control, const Json::Value& body, httplib::Response& response) {
        const std::string name = json::text_member(body, "method");
        const std::span<const Method> methods = control.methods();
        const auto method = std::ranges::find(methods, name, &Method::name);
        if (method == methods.end())
            return refuse(response, kBadRequest, "The control has no method " + name + ".");
        const Json::Value& given = json::member(body, "arguments");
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
        result["result"] = value_to_json(control.call(static_cast<size_t>(method - methods.begin()), arguments));
        answer(response, 200, result);
    }

    void poll(const Json::Value& body, const httplib::Request& request, httplib::Response& response) {
        const auto session = session_for(body, request);
        if (!session)
            return refuse(response, kNotFound, "This control has gone. Reload the page.");
        Json::Value events;
        events["events"] = session->events->take(kLongPoll);
        session->touch();
        answer(response, 200, events);
    }

    void release(const Json::Value& body, const httplib::Request& request, httplib::Response& response) {
        std::shared_ptr<Session> session;
        {
            const std::lock_guard lock(sessions_mutex);
            const auto found = sessions.find(json::text_member(body, "token"));
            if (found != sessions.end() && found->second->origin == request.get_header_value("Origin")) {
                session = found->second;
                sessions.erase(found);
            }
        }
        end(session);
        answer(response, 200, Json::objectValue);
    }

    static void end(const std::shared_ptr<Session>& session) {
        if (!session)
            return;
        session->events->close();
        const std::lock_guard lock(session->calling);
        QZ_LOG(kInfo) << "released " << session->class_name << " of " << session->origin;
        session->control.reset();
    }

    void sweep() {
        std::unique_lock wait_lock(sweeper_mutex);
        while (!sweeper_wakes.wait_for(wait_lock, kSweepPeriod, [&] { return stopping; })) {
            std::vector<std::shared_ptr<Session>> gone;
            {
                const std::lock_guard lock(sessions_mutex);
                for (auto it = sessions.begin(); it != sessions.end();)
                    if (it->second->abandoned(Clock::now())) {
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

    using Handler = void (Impl::*)(const Json::Value&, const httplib::Request&, httplib::Response&);

    void route(const char* path, Handler handler) {
        server.Post(path, [this, handler](const httplib::Request& request, httplib::Response& response) {
            const auto body = json::read_utf8(request.body);
            if (!body || !body->isObject())
                return refuse(response, kBadRequest, "The request is no JSON object.");
            (this->*handler)(*body, request, response);
        });
    }

    void set_up() {
        server.new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
        server.set_payload_max_length(kLargestRequest);
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            allow_reading(request, response);
            if (const std::string why = check(request); !why.empty()) {
                // Any web site may send requests without end; the log tells of them ever more rarely.
                if (const uint64_t count = ++refusals; std::has_single_bit(count))
                    QZ_LOG(kWarn) << "refused " << request.method << ' ' << request.path << " from "
                                  << request.get_header_value("Origin") << " (refusal " << count << "): " << why;
                refuse(response, kForbidden, why);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // A page on the public web asks first whether it may reach a private address.
        server.Options(".*", [](const httplib::Request&, httplib::Response& response) {
            response.status = 204;
            response.set_header("Access-Control-Allow-Methods", "POST");
            response.set_header("Access-Control-Allow-Headers", "Content-Type");
            response.set_header("Access-Control-Allow-Private-Network", "true");
            response.set_header("Access-Control-Max-Age", "600");
        });
        route("/create", &Impl::create);
        route("/call", &Impl::call);
        route("/events", &Impl::poll);
        route("/release", &Impl::release);
    }
};

BridgeServer::BridgeServer(BridgeSettings settings, ControlFactory factory)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(factory))) {
    m_impl->set_up();
}

BridgeServer::~BridgeServer() {
    stop();
    if (m_impl->sweeper.joinable())
        m_impl->sweeper.join();
    const std::lock_guard lock(m_impl->sessions_mutex);
    for (const auto& [token, session] : m_impl->sessions)
        Impl::end(session);
}

bool BridgeServer::bind() {
    if (m_impl->settings.port == 0) {
        const int port = m_impl->server.bind_to_any_port(kLoopback);
        m_impl->port = port > 0 ? static_cast<uint16_t>(port) : 0;
    } else if (m_impl->server.bind_to_port(kLoopback, m_impl->settings.port)) {
        m_impl->port = m_impl->settings.port;
    }
    return m_impl->port != 0;
}

uint16_t BridgeServer::port() const {
    return m_impl->port;
}

void BridgeServer::serve() {
    {
        const std::lock_guard lock(m_impl->sweeper_mutex);
        if (m_impl->stopping)
            return;
        m_impl->serving = true;
    }
    m_impl->sweeper = std::thread(&Impl::sweep, m_impl.get());
    m_impl->server.listen_after_bind();
    m_impl->served = true;
}

void BridgeServer::stop() {
    bool serving = false;
    {
        const std::lock_guard lock(m_impl->sweeper_mutex);
        m_impl->stopping = true;
        serving = m_impl->serving;
        m_impl->sweeper_wakes.notify_all();
    }
    {
        const std::lock_guard lock(m_impl->sessions_mutex);
        for (const auto& [token, session] : m_impl->sessions)
            session->events->close();
    }
    // The listener only stops once it runs: a stop in the moment between serve() and its listening would be lost.
    while (serving && !m_impl->server.is_running() && !m_impl->served)
        std::this_thread::yield();
    m_impl->server.stop();
}

}  // namespace web
