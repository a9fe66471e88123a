/*
 * Holds the JavaScript that gives an MRAID page its `mraid` object, and hands it out as one shared
 * string. A call by the ad is checked against the page-side state and, if it passes and concerns
 * the native side, becomes a short-lived iframe whose address is the command. No command returns a
 * result: state, placement type, viewability, sizes and supported features change only when the
 * native side calls the setters and fire functions at the end of the script. The page therefore
 * stays in "loading", where close, expand and resize do nothing, until the native side fires a
 * state change.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDPageScript.h"

namespace {
// The raw literal keeps line breaks, which the script's own line comments need: joined into one
// line, the first of them would swallow the rest. The text )JS" may not occur inside, as it ends
// the literal. The whole script is one function called at once, so its variables are reachable
// only through `mraid`. Each run builds a new object with default state and no listeners, so
// running it again in a living page drops whatever the ad had registered. It has to run before the
// ad code that uses `mraid`.
const char* const kScript = R"JS((function() {
    var mraid = window.mraid = {};

    // The script's own logger, private to it: the page's console is left alone. Lines reach the
    // native side only when the native side has defined enableLog.
    var console = {};
    console.log = function(text) {
        if (typeof enableLog === 'undefined') return;
        var iframe = document.createElement('iframe');
        iframe.setAttribute('src', 'console-log://' + text);
        document.documentElement.appendChild(iframe);
        iframe.parentNode.removeChild(iframe);
    };
    console.debug = function(text) { console.log('(D) ' + text); };
    console.info = function(text) { console.log('(I) ' + text); };
    console.error = function(text) { console.log('(E) ' + text); };

    var VERSION = '2.0';

    var STATES = mraid.STATES = {
        LOADING: 'loading', DEFAULT: 'default', EXPANDED: 'expanded', RESIZED: 'resized', HIDDEN: 'hidden'
    };
    var PLACEMENT_TYPES = mraid.PLACEMENT_TYPES = { INLINE: 'inline', INTERSTITIAL: 'interstitial' };
    var RESIZE_PROPERTIES_CUSTOM_CLOSE_POSITION = mraid.RESIZE_PROPERTIES_CUSTOM_CLOSE_POSITION = {
        TOP_LEFT: 'top-left', TOP_CENTER: 'top-center', TOP_RIGHT: 'top-right', CENTER: 'center',
        BOTTOM_LEFT: 'bottom-left', BOTTOM_CENTER: 'bottom-center', BOTTOM_RIGHT: 'bottom-right'
    };
    var ORIENTATION_PROPERTIES_FORCE_ORIENTATION = mraid.ORIENTATION_PROPERTIES_FORCE_ORIENTATION = {
        PORTRAIT: 'portrait', LANDSCAPE: 'landscape', NONE: 'none'
    };
    var EVENTS = mraid.EVENTS = {
        ERROR: 'error', READY: 'ready', SIZECHANGE: 'sizeChange', STATECHANGE: 'stateChange',
        VIEWABLECHANGE: 'viewableChange'
    };
    var SUPPORTED_FEATURES = mraid.SUPPORTED_FEATURES = {
        SMS: 'sms', TEL: 'tel', CALENDAR: 'calendar', STOREPICTURE: 'storePicture', INLINEVIDEO: 'inlineVideo'
    };

    var state = STATES.LOADING;
    var placementType = PLACEMENT_TYPES.INLINE;
    var supportedFeatures = {};
    var isViewable = false;
    var isResizeReady = false;
    var expandProperties = { width: 0, height: 0, useCustomClose: false, isModal: true };
    var orientationProperties = { allowOrientationChange: true, forceOrientation: 'none' };
    var resizeProperties = {
        width: 0, height: 0, customClosePosition: 'top-right', offsetX: 0, offsetY: 0, allowOffscreen: true
    };
    var currentPosition = { x: 0, y: 0, width: 0, height: 0 };
    var defaultPosition = { x: 0, y: 0, width: 0, height: 0 };
    var maxSize = { width: 0, height: 0 };
    var screenSize = { width: 0, height: 0 };
    var listeners = {};

    function contains(value, object) {
        for (var key in object)
            if (object[key] === value) return true;
        return false;
    }
    function isNumber(v) { return typeof v === 'number' && !isNaN(v); }
    function isBoolean(v) { return typeof v === 'boolean'; }

    var validators = {
        setExpandProperties: {
            width: isNumber, height: isNumber, useCustomClose: isBoolean
        },
        setOrientationProperties: {
            allowOrientationChange: isBoolean,
            forceOrientation: function(v) { return contains(v, ORIENTATION_PROPERTIES_FORCE_ORIENTATION); }
        },
        setResizeProperties: {
            width: function(v) { return isNumber(v) && v >= 50; },
            height: function(v) { return isNumber(v) && v >= 50; },
            offsetX: isNumber, offsetY: isNumber,
            customClosePosition: function(v) { return contains(v, RESIZE_PROPERTIES_CUSTOM_CLOSE_POSITION); },
            allowOffscreen: isBoolean
        }
    };

    // Every failing value fires its own error; the answer is whether all passed.
    function validate(properties, setter) {
        var ok = true;
        var checks = validators[setter];
        for (var name in properties) {
            var check = checks[name];
            if (check && !check(properties[name])) {
                mraid.fireErrorEvent('Value of property ' + name + ' (' + properties[name] + ') is invalid',
                                     'mraid.' + setter);
                ok = false;
            }
        }
        return ok;
    }

    function callNative(command) {
        var iframe = document.createElement('iframe');
        iframe.setAttribute('src', 'mraid://' + command);
        document.documentElement.appendChild(iframe);
        iframe.parentNode.removeChild(iframe);
    }

    function fire(event, args) {
        console.debug('fire ' + event);
        var registered = listeners[event];
        if (!registered) return;
        var copy = registered.slice();
        for (var i = 0; i < copy.length; i++)
            copy[i].apply(null, args || []);
    }

    function sameListener(a, b) { return a === b || String(a) === String(b); }

    // Functions for the ad.

    mraid.addEventListener = function(event, listener) {
        console.debug('mraid.addEventListener ' + event);
        if (!event || !listener) {
            mraid.fireErrorEvent('Both event and listener are required.', 'addEventListener');
            return;
        }
        if (!contains(event, EVENTS)) {
            mraid.fireErrorEvent('Unknown MRAID event: ' + event, 'addEventListener');
            return;
        }
        var registered = listeners[event] || (listeners[event] = []);
        for (var i = 0; i < registered.length; i++)
            if (sameListener(registered[i], listener)) return;
        registered.push(listener);
    };

    mraid.createCalendarEvent = function(parameters) {
        console.debug('mraid.createCalendarEvent');
        // Escaped, so an "&" or "=" inside the event survives the command URL.
        callNative('createCalendarEvent?eventJSON=' + encodeURIComponent(JSON.stringify(parameters)));
    };

    mraid.close = function() {
        console.debug('mraid.close');
        if (state === STATES.LOADING || state === STATES.HIDDEN ||
            (state === STATES.DEFAULT && placementType === PLACEMENT_TYPES.INLINE)) return;
        callNative('close');
    };

    mraid.expand = function(url) {
        console.debug('mraid.expand ' + (url === undefined ? '' : url));
        if (placementType !== PLACEMENT_TYPES.INLINE ||
            (state !== STATES.DEFAULT && state !== STATES.RESIZED)) return;
        if (url === undefined || url === null) callNative('expand');
        else callNative('expand?url=' + encodeURIComponent(url));
    };

    mraid.getCurrentPosition = function() { return currentPosition; };
    mraid.getDefaultPosition = function() { return defaultPosition; };
    mraid.getExpandProperties = function() { return expandProperties; };
    mraid.getMaxSize = function() { return maxSize; };
    mraid.getOrientationProperties = function() { return orientationProperties; };
    mraid.getPlacementType = function() { return placementType; };
    mraid.getResizeProperties = function() { return resizeProperties; };
    mraid.getScreenSize = function() { return screenSize; };
    mraid.getState = function() { return state; };
    mraid.getVersion = function() { return VERSION; };
    mraid.isViewable = function() { return isViewable; };

    mraid.open = function(url) { callNative('open?url=' + encodeURIComponent(url)); };
    mraid.playVideo = function(url) { callNative('playVideo?url=' + encodeURIComponent(url)); };
    mraid.storePicture = function(url) { callNative('storePicture?url=' + encodeURIComponent(url)); };

    mraid.removeEventListener = function(event, listener) {
        if (!event) {
            mraid.fireErrorEvent('Event is required.', 'removeEventListener');
            return;
        }
        if (!contains(event, EVENTS)) {
            mraid.fireErrorEvent('Unknown MRAID event: ' + event, 'removeEventListener');
            return;
        }
        var registered = listeners[event];
        if (!registered) return;
        if (listener) {
            for (var i = 0; i < registered.length; i++)
                if (sameListener(registered[i], listener)) {
                    registered.splice(i, 1);
                    break;
                }
        } else {
            registered.length = 0;
        }
        if (registered.length === 0) delete listeners[event];
    };

    mraid.resize = function() {
        if (placementType === PLACEMENT_TYPES.INTERSTITIAL || state === STATES.LOADING ||
            state === STATES.HIDDEN) return;
        if (state === STATES.EXPANDED) {
            mraid.fireErrorEvent('mraid.resize called when ad is in expanded state', 'mraid.resize');
            return;
        }
        if (!isResizeReady) {
            mraid.fireErrorEvent('mraid.resize is not ready to be called', 'mraid.resize');
            return;
        }
        callNative('resize');
    };

    mraid.setExpandProperties = function(properties) {
        if (!validate(properties, 'setExpandProperties')) return;
        var oldUseCustomClose = expandProperties.useCustomClose;
        var names = ['width', 'height', 'useCustomClose'];
        for (var i = 0; i < names.length; i++)
            if (properties[names[i]] !== undefined) expandProperties[names[i]] = properties[names[i]];
        if (expandProperties.useCustomClose !== oldUseCustomClose)
            callNative('useCustomClose?useCustomClose=' + expandProperties.useCustomClose);
    };

    mraid.setOrientationProperties = function(properties) {
        if (!validate(properties, 'setOrientationProperties')) return;
        var merged = {
            allowOrientationChange: properties.allowOrientationChange !== undefined ?
                properties.allowOrientationChange : orientationProperties.allowOrientationChange,
            forceOrientation: properties.forceOrientation !== undefined ?
                properties.forceOrientation : orientationProperties.forceOrientation
        };
        if (merged.allowOrientationChange && merged.forceOrientation !== ORIENTATION_PROPERTIES_FORCE_ORIENTATION.NONE) {
            mraid.fireErrorEvent('allowOrientationChange is true but forceOrientation is ' + merged.forceOrientation,
                                 'setOrientationProperties');
            return;
        }
        orientationProperties.allowOrientationChange = merged.allowOrientationChange;
        orientationProperties.forceOrientation = merged.forceOrientation;
        callNative('setOrientationProperties?allowOrientationChange=' + orientationProperties.allowOrientationChange +
                   '&forceOrientation=' + orientationProperties.forceOrientation);
    };

    mraid.setResizeProperties = function(properties) {
        isResizeReady = false;
        var required = ['width', 'height', 'offsetX', 'offsetY'];
        for (var i = 0; i < required.length; i++) {
            if (properties[required[i]] === undefined) {
                mraid.fireErrorEvent('required property ' + required[i] + ' is missing', 'mraid.setResizeProperties');
                return;
            }
        }
        if (!validate(properties, 'setResizeProperties')) {
            mraid.fireErrorEvent('failed validation', 'mraid.setResizeProperties');
            return;
        }
        var adjustX = 0, adjustY = 0;
        var allowOffscreen = properties.allowOffscreen !== undefined ? properties.allowOffscreen :
                                                                        resizeProperties.allowOffscreen;
        var rect = {
            x: defaultPosition.x + properties.offsetX, y: defaultPosition.y + properties.offsetY,
            width: properties.width, height: properties.height
        };
        if (!allowOffscreen) {
            if (properties.width > maxSize.width || properties.height > maxSize.height) {
                mraid.fireErrorEvent('resize width or height is greater than the maxSize width or height',
                                     'mraid.setResizeProperties');
                return;
            }
            if (rect.x < 0) adjustX = 0 - rect.x;
            else if (rect.x + rect.width > maxSize.width) adjustX = maxSize.width - (rect.x + rect.width);
            if (rect.y < 0) adjustY = 0 - rect.y;
            else if (rect.y + rect.height > maxSize.height) adjustY = maxSize.height - (rect.y + rect.height);
        } else {
            var position = properties.customClosePosition !== undefined ? properties.customClosePosition :
                                                                          resizeProperties.customClosePosition;
            var closeX, closeY;
            if (position.indexOf('left') !== -1) closeX = rect.x;
            else if (position.indexOf('center') !== -1) closeX = rect.x + rect.width / 2 - 25;
            else if (position.indexOf('right') !== -1) closeX = rect.x + rect.width - 50;
            if (position.indexOf('top') !== -1) closeY = rect.y;
            else if (position === 'center') closeY = rect.y + rect.height / 2 - 25;
            else if (position.indexOf('bottom') !== -1) closeY = rect.y + rect.height - 50;
            var onScreen = closeX >= 0 && closeY >= 0 && closeX + 50 <= maxSize.width && closeY + 50 <= maxSize.height;
            if (!onScreen) {
                mraid.fireErrorEvent('close event region will not appear entirely onscreen',
                                     'mraid.setResizeProperties');
                return;
            }
        }
        var names = ['width', 'height', 'offsetX', 'offsetY', 'customClosePosition', 'allowOffscreen'];
        for (var j = 0; j < names.length; j++)
            if (properties[names[j]] !== undefined) resizeProperties[names[j]] = properties[names[j]];
        callNative('setResizeProperties?width=' + resizeProperties.width + '&height=' + resizeProperties.height +
                   '&offsetX=' + (resizeProperties.offsetX + adjustX) +
                   '&offsetY=' + (resizeProperties.offsetY + adjustY) +
                   '&customClosePosition=' + resizeProperties.customClosePosition +
                   '&allowOffscreen=' + resizeProperties.allowOffscreen);
        isResizeReady = true;
    };

    mraid.supports = function(feature) { return supportedFeatures[feature] === true; };

    mraid.useCustomClose = function(isCustomClose) {
        if (expandProperties.useCustomClose === isCustomClose) return;
        expandProperties.useCustomClose = isCustomClose;
        callNative('useCustomClose?useCustomClose=' + isCustomClose);
    };

    // Functions for the native side.

    mraid.setCurrentPosition = function(x, y, width, height) {
        var previous = { width: currentPosition.width, height: currentPosition.height };
        currentPosition.x = x;
        currentPosition.y = y;
        currentPosition.width = width;
        currentPosition.height = height;
        if (width !== previous.width || height !== previous.height) fire(EVENTS.SIZECHANGE, [width, height]);
    };
    mraid.setDefaultPosition = function(x, y, width, height) {
        defaultPosition.x = x;
        defaultPosition.y = y;
        defaultPosition.width = width;
        defaultPosition.height = height;
    };
    mraid.setExpandSize = function(width, height) {
        expandProperties.width = width;
        expandProperties.height = height;
    };
    mraid.setMaxSize = function(width, height) {
        maxSize.width = width;
        maxSize.height = height;
    };
    mraid.setPlacementType = function(type) { placementType = type; };
    mraid.setScreenSize = function(width, height) {
        screenSize.width = width;
        screenSize.height = height;
    };
    mraid.setSupports = function(feature, supported) { supportedFeatures[feature] = supported; };

    mraid.fireErrorEvent = function(message, action) { fire(EVENTS.ERROR, [message, action]); };
    mraid.fireReadyEvent = function() { fire(EVENTS.READY, []); };
    mraid.fireSizeChangeEvent = function(width, height) { fire(EVENTS.SIZECHANGE, [width, height]); };
    mraid.fireStateChangeEvent = function(newState) {
        if (state === newState) return;
        state = newState;
        fire(EVENTS.STATECHANGE, [state]);
    };
    mraid.fireViewableChangeEvent = function(viewable) {
        if (isViewable === viewable) return;
        isViewable = viewable;
        fire(EVENTS.VIEWABLECHANGE, [viewable]);
    };

    mraid.dumpListeners = function() {
        for (var event in listeners)
            console.debug('listeners of ' + event + ': ' + listeners[event].length);
    };
}());
)JS";
} // namespace

// Returns a reference to the one shared copy, which lives until the program ends, so callers may
// keep it without copying the long text.
const std::string& Y4QXMRAIDPageScript::text() {
    // Built on the first call; C++ guarantees that concurrent first calls construct it once, which
    // is what makes the function usable from any thread without a lock.
    static const std::string script(kScript);
    return script;
}
