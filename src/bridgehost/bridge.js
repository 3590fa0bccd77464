// Gives a web page the signing controls of this computer, through the bridge host on 127.0.0.1.
//
//   <script src="bridge.js"></script>
//   var ctl = WebBridge.create("MHQINTERFACE.MHQInterfaceCtrl.1");
//   ctl.addEventListener("findResult", function (nFind) { ... });
//   var rv = ctl.start_sign();
//
// Every method of the control is a method of the object and returns its result at once, as the control gives it.
// Events arrive as calls of the listeners, or of a function set as ctl.onfindResult. WebBridge.create throws an
// Error that says what to do when the host is not running or does not serve this site.
(function (global) {
    "use strict";

    // The host proves itself with a certificate that only this user's browser trusts, so another user's program on
    // the port completes no handshake and receives nothing of what the page sends.
    var settings = { host: "https://127.0.0.1:18480" };

    function notRunning() {
        return new Error(
            "The signing host does not answer (" + settings.host + "). If it is not running on this computer, " +
            "start it (systemctl --user start WebBridgeHost, or WebBridgeHost from the InkDesk program folder); if " +
            "it has just been started for the first time, restart the browser, which then trusts it; if the " +
            "browser asks, allow this site to reach the local network. Then reload this page.");
    }

    /// One request, answered before it returns: the control's methods are synchronous.
    function post(path, body) {
        var request = new XMLHttpRequest();
        request.open("POST", settings.host + path, false);
        request.setRequestHeader("Content-Type", "text/plain;charset=UTF-8");
        try {
            request.send(JSON.stringify(body));
        } catch (e) {
            throw notRunning();
        }
        if (request.status === 0)
            throw notRunning();
        var answer;
        try {
            answer = JSON.parse(request.responseText);
        } catch (e) {
            throw new Error("The signing host gave an answer that is not understood (HTTP " + request.status + ").");
        }
        if (request.status !== 200)
            throw new Error(answer.error || "The signing host refused the request (HTTP " + request.status + ").");
        return answer;
    }

    function Control(className, description) {
        var token = description.token;
        var listeners = {};
        var released = false;
        var suspended = false;
        var polling = null;
        var self = this;

        description.methods.forEach(function (method) {
            self[method.name] = function () {
                if (released)
                    throw new Error("This control has been released.");
                return post("/call", {
                    token: token,
                    method: method.name,
                    arguments: Array.prototype.slice.call(arguments)
                }).result;
            };
        });

        this.addEventListener = function (name, listener) {
            (listeners[name] = listeners[name] || []).push(listener);
        };
        this.removeEventListener = function (name, listener) {
            listeners[name] = (listeners[name] || []).filter(function (l) { return l !== listener; });
        };
        this.attachEvent = this.addEventListener;

        function fire(event) {
            var handlers = (listeners[event.name] || []).slice();
            if (typeof self["on" + event.name] === "function")
                handlers.push(self["on" + event.name]);
            handlers.forEach(function (handler) {
                try {
                    handler.apply(self, event.arguments);
                } catch (e) {
                    setTimeout(function () { throw e; });
                }
            });
        }

        // Events come by long poll: the host answers when one is raised, or after a while with none.
        function poll() {
            if (released || suspended)
                return;
            var request = new XMLHttpRequest();
            polling = request;
            request.open("POST", settings.host + "/events", true);
            request.setRequestHeader("Content-Type", "text/plain;charset=UTF-8");
            request.onload = function () {
                if (polling !== request)
                    return;
                polling = null;
                // Too many pages of this site wait for events: this one asks again a little later.
                if (request.status === 429) {
                    setTimeout(poll, 1000);
                    return;
                }
                // A host that no longer knows this control, or no longer serves this site, raises none of its events.
                if (request.status !== 200)
                    return;
                var events = [];
                try {
                    events = JSON.parse(request.responseText).events || [];
                } catch (e) {}
                events.forEach(fire);
                poll();
            };
            request.onerror = function () {
                if (polling !== request)
                    return;
                polling = null;
                setTimeout(poll, 1000);
            };
            request.send(JSON.stringify({ token: token }));
        }
        poll();

        function releaseInstance() {
            // A synchronous request is not allowed while the page unloads; a beacon is.
            if (navigator.sendBeacon)
                navigator.sendBeacon(settings.host + "/release", JSON.stringify({ token: token }));
        }

        this.release = function () {
            if (released)
                return;
            released = true;
            releaseInstance();
        };
        // A page that the browser keeps to show again (the back-forward cache) is not discarded: it waits for no
        // events meanwhile, and when it is shown again it has a fresh instance, as the old one may have gone.
        global.addEventListener("pagehide", function (event) {
            if (!event.persisted) {
                self.release();
                return;
            }
            suspended = true;
            if (polling) {
                var request = polling;
                polling = null;
                request.abort();
            }
        });
        global.addEventListener("pageshow", function (event) {
            if (!event.persisted || released || !suspended)
                return;
            releaseInstance();
            token = post("/create", { "class": className }).token;
            suspended = false;
            poll();
        });
    }

    global.WebBridge = {
        /// Where the host listens, when it has been moved from its usual port.
        configure: function (options) {
            if (options && options.host)
                settings.host = String(options.host).replace(/\/+$/, "");
        },
        /// A new instance of the named control for this page.
        create: function (className) {
            return new Control(String(className), post("/create", { "class": String(className) }));
        }
    };
})(window);
