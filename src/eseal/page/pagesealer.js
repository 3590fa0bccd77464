// Puts an e-seal on a web page, through the bridge host (bridge.js comes first).
//
//   <div id="seal" style="position: absolute; left: 10px; top: 20px"></div>
//   var seal = PageSealer.create(document.getElementById("seal"), {Signature: storedSignature});
//   seal.SignFormFields("f", "", 1);
//   storedSignature = seal.Signature;
//
// The seal shows itself in the element that it is given and moves and sizes that element. Its methods and
// properties are those of the control; its events arrive as with WebBridge (addEventListener, or onOnSigned).
// Before each call the script tells the control what the page holds; the control builds and signs the content.
(function(global) {
'use strict';

var kClass = 'VEMOPAGESEALER.VEMOPageSealerCtrl.1';
var kProperties = ['Visible', 'Signature', 'Editable', 'OppositeX', 'OppositeY', 'DrawMode'];
var kEvents = ['OnSign', 'OnVerify', 'OnSignRemoved', 'OnSigned'];
var kBridgeMembers = {addEventListener: 1, removeEventListener: 1, attachEvent: 1, release: 1};

function pixels(text) {
    var number = parseInt(text, 10);
    return isNaN(number) ? 0 : number;
}

/// The one element of the page with this name or id, or null when there is none or there are several.
function FindPageElement(name) {
    var found = [];
    var byId = document.getElementById(name);
    if (byId)
        found.push(byId);
    Array.prototype.forEach.call(document.getElementsByName(name), function(element) {
        if (found.indexOf(element) < 0)
            found.push(element);
    });
    return found.length === 1 ? found[0] : null;
}

/// The element's offsets summed up its chain of offset parents, and its size.
function GetElementRect(element) {
    var rect = {left: 0, top: 0, width: element.offsetWidth, height: element.offsetHeight};
    for (var e = element; e; e = e.offsetParent) {
        rect.left += e.offsetLeft;
        rect.top += e.offsetTop;
    }
    return rect;
}

function formOf(form) {
    return {
        name: form.getAttribute('name') || '',
        id: form.getAttribute('id') || '',
        elements: Array.prototype.map.call(
            form.elements,
            function(element) {
                var tag = element.tagName.toLowerCase();
                return {
                    tag: tag === 'input' || tag === 'textarea' ? tag : 'other',
                    name: element.name || '',
                    value: element.value === undefined || element.value === null ? '' : String(element.value),
                    type: element.type || ''
                };
            })
    };
}

function create(element, properties) {
    var control = WebBridge.create(kClass);
    var picture = document.createElement('img');
    picture.alt = '';
    picture.draggable = false;
    picture.style.cssText = 'display: block; width: 100%; height: 100%; pointer-events: none';
    element.appendChild(picture);
    element.style.overflow = 'hidden';

    var shownPicture = -1;
    var anchor = '';
    var interval = 0;
    var timer = null;
    var seal = {};

    function snapshot(names) {
        var rects = {};
        names.concat(anchor ? [anchor] : []).forEach(function(name) {
            var found = typeof name === 'string' && name ? FindPageElement(name) : null;
            if (found)
                rects[name] = GetElementRect(found);
        });
        return {
            ready: document.readyState !== 'loading',
            style: {
                left: pixels(element.style.left),
                top: pixels(element.style.top),
                width: pixels(element.style.width),
                height: pixels(element.style.height),
                absolute: element.style.position === 'absolute'
            },
            forms: Array.prototype.map.call(document.forms, formOf),
            rects: rects
        };
    }

    function apply() {
        var view = JSON.parse(control._view());
        if (view.absolute)
            element.style.position = 'absolute';
        element.style.left = view.left + 'px';
        element.style.top = view.top + 'px';
        element.style.width = view.width + 'px';
        element.style.height = view.height + 'px';
        picture.style.visibility = view.visible ? 'visible' : 'hidden';
        if (view.picture !== shownPicture) {
            shownPicture = view.picture;
            picture.src = 'data:image/png;base64,' + control._picture();
        }
        anchor = view.anchor;
        if (view.interval !== interval) {
            interval = view.interval;
            if (timer)
                clearInterval(timer);
            timer = setInterval(function() { call('_tick', []); }, interval);
        }
    }

    /// One call of the control, between the page as it is and what the call made of the control.
    function call(method, args, names) {
        control._page(JSON.stringify(snapshot(names || [])));
        var result = control[method].apply(control, args);
        apply();
        return result;
    }

    Object.keys(control).forEach(function(name) {
        if (typeof control[name] !== 'function' || kBridgeMembers[name] || /^(_|get_|put_)/.test(name))
            return;
        seal[name] = function() {
            var args = Array.prototype.slice.call(arguments);
            return call(name, args, name === 'SetOffsetPos' ? [args[0]] : []);
        };
    });
    kProperties.forEach(function(name) {
        Object.defineProperty(seal, name, {
            get: function() { return call('get_' + name, []); },
            set: function(value) { call('put_' + name, [value]); },
            enumerable: true
        });
    });
    seal.addEventListener = control.addEventListener;
    seal.removeEventListener = control.removeEventListener;
    seal.attachEvent = control.addEventListener;
    kEvents.forEach(function(name) {
        control.addEventListener(name, function() {
            if (typeof seal['on' + name] === 'function')
                seal['on' + name].apply(seal, arguments);
        });
    });
    seal.release = function() {
        if (timer)
            clearInterval(timer);
        timer = null;
        control.release();
    };
    // Only a page that is discarded lets its seal go; one that the browser keeps to show again keeps it.
    global.addEventListener('pagehide', function(event) {
        if (!event.persisted)
            seal.release();
    });

    // The mouse: an unsealed seal can be dragged, and every seal has its menu.
    var dragFrom = null;
    element.addEventListener('mousedown', function(event) {
        if (event.button !== 0)
            return;
        dragFrom = {x: event.pageX, y: event.pageY};
        element.style.cursor = 'pointer';
        event.preventDefault();
    });
    document.addEventListener('mousemove', function(event) {
        if (!dragFrom || event.buttons !== 1)
            return;
        if (call('_drag', [event.pageX - dragFrom.x, event.pageY - dragFrom.y]))
            dragFrom = {x: event.pageX, y: event.pageY};
    });
    document.addEventListener('mouseup', function() {
        dragFrom = null;
        element.style.cursor = '';
    });
    // The menu opens as the right button comes up: while it is down, the browser holds the pointer, and a menu
    // of another program could not take it.
    element.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    element.addEventListener('mouseup', function(event) {
        if (event.button === 2)
            setTimeout(function() { call('_menu', []); }, 0);
    });

    properties = properties || {};
    function given(name, fallback) {
        return properties[name] === undefined || properties[name] === null ? fallback : properties[name];
    }
    call('_load', [given('Visible', 1) ? 1 : 0, given('Editable', 1) ? 1 : 0, String(given('Signature', ''))]);

    // A seal that the page brought along is verified once the document can be read.
    function draw() { call('_draw', []); }
    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', draw);
    else
        setTimeout(draw, 0);
    return seal;
}

global.PageSealer = {
    /// A seal in the element, with the properties that the page kept for it: Visible, Editable, Signature.
    create: create
};
})(window);
