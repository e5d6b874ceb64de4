/*
 * Serves the control channel: a ZeroMQ REP socket read by its own thread, which hands each
 * request's bytes to the runtime state's lifecycle queue, where a Request checks them, runs the
 * handler its name selects and builds a JSON reply that the thread then sends. A request passes
 * strict checks before anything runs: size, NUL bytes, UTF-8, control characters, JSON syntax,
 * number forms and ranges, NULs in keys, allowed keys and the targets it names. Any failure gives
 * a reply of ok false with an error text. Published-input requests go through functions found in
 * the executable with dlsym; closing wakes the thread through an eventfd and joins it before the
 * socket is closed.
 */
#include "platform/channels/ZelControlChannel.h"

#include "platform/channels/ZelChannelEndpoint.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelLog.h"
#include "platform/heap/ZelUtf8.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelRuntimeState.h"
#include "platform/runtime/ZelTelemetry.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <json-c/json.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zmq.h>

// Owned by whoever opens it; the serve thread reads socket, wakeFd and entryPoints until
// ZelControlChannel_close has joined it.
struct ZelControlChannel {
    ZelRuntimeState *runtimeState = nullptr;
    ZelControlEntryPoints entryPoints{};
    void *socket = nullptr;
    ZelChannelEndpoint endpoint;
    // An eventfd that the serve thread polls beside the socket; a write to it ends the thread.
    // Stays -1 until eventfd succeeds.
    int wakeFd = -1;
    std::thread thread;
};

namespace {

/// Deep enough for any value the composition's types write; deeper requests are refused rather than recursed into.
const int maxRequestDepth = 64;
/// Texts from a request are quoted in messages up to this many bytes.
const size_t maxQuotedLength = 200;
/// Larger requests are dropped by ZeroMQ before they are read: no value the composition takes comes near it.
const int64_t maxRequestSize = 4 * 1024 * 1024;

/// At most `limit` bytes of `text` (then "..."), never cut inside a character; bytes that are no UTF-8 character
/// become U+FFFD, so that neither a reply nor the log ever carries them.
std::string validUtf8(const char *text, size_t length, size_t limit) {
    // Each step takes one whole character, or one stray byte written as the three bytes of U+FFFD.
    // With limit 200 and 300 ASCII bytes, the loop stops when the 201st byte wouldn't fit and
    // returns the first 200 bytes plus "..."; a limit of SIZE_MAX never cuts.
    std::string out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    for (size_t i = 0; i < length;) {
        size_t n = ZelUtf8_sequenceLength(bytes + i, length - i);
        const char *piece = n ? text + i : "\xef\xbf\xbd";
        size_t pieceLength = n ? n : 3;
        if (out.size() + pieceLength > limit)
            return out + "...";
        out.append(piece, pieceLength);
        // A stray byte advances the input by one while three bytes are written, so the output can
        // be longer than the input.
        i += n ? n : 1;
    }
    return out;
}

std::string quoted(const char *text) {
    return "'" + (text ? validUtf8(text, strlen(text), maxQuotedLength) : std::string()) + "'";
}

std::string toText(json_object *value) {
    // Written plain and without escaping '/'; numbers keep the form json-c read them in unless
    // normaliseNumbers has reset them.
    return json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
}

/// A number as JSON writes it: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?. json-c, even strict, also reads
/// NaN, Infinity and "1.".
bool isStrictJsonNumber(const char *text) {
    // Worked cases: "1e5" and "-0.5" pass; "01" fails because after a leading 0 only '.', 'e', 'E'
    // or the end may follow; "1." fails at the missing digit after the point; "NaN" fails at its
    // first character.
    const char *p = text;
    if (*p == '-')
        ++p;
    if (*p == '0')
        ++p;
    else if (*p >= '1' && *p <= '9')
        while (*p >= '0' && *p <= '9')
            ++p;
    else
        return false;
    if (*p == '.') {
        ++p;
        if (!(*p >= '0' && *p <= '9'))
            return false;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!(*p >= '0' && *p <= '9'))
            return false;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    return *p == '\0';
}

/// What makes a parsed request no strict JSON, or "" when nothing does: a number that JSON has no form for, or a text
/// holding a NUL character (which every C text that the request reaches would end at).
std::string strictnessFault(json_object *value, int depth = 0) {
    // The tokener already refuses requests nested deeper than maxRequestDepth, so this cut-off
    // only bounds the recursion.
    if (depth > maxRequestDepth)
        return "";
    switch (json_object_get_type(value)) {
    case json_type_double:
    case json_type_int: {
        // json-c writes a parsed number back exactly as it was read.
        const char *text = json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
        return isStrictJsonNumber(text) ? "" : "the number " + quoted(text) + " is no JSON number";
    }
    case json_type_string:
        if (strlen(json_object_get_string(value)) != static_cast<size_t>(json_object_get_string_len(value)))
            return "a text holds a NUL character";
        return "";
    case json_type_array:
        for (size_t i = 0, n = json_object_array_length(value); i < n; ++i) {
            std::string fault = strictnessFault(json_object_array_get_idx(value, i), depth + 1);
            if (!fault.empty())
                return fault;
        }
        return "";
    case json_type_object: {
        json_object_object_foreach(value, key, member) {
            (void)key;
            std::string fault = strictnessFault(member, depth + 1);
            if (!fault.empty())
                return fault;
        }
        return "";
    }
    default:
        return "";
    }
}

/// What is wrong with a number of a request that json-c took, or "" when nothing is: one beyond what a double holds
/// would reach the composition as an infinity, and an integer beyond 64 bits would be stored as the nearest one
/// that fits, another number than the one sent.
std::string numberRangeFault(const std::string &number) {
    // errno is reset so that only an ERANGE from the parse below counts.
    errno = 0;
    // A '.', 'e' or 'E' marks a double, so "1e400" overflows to infinity and is refused. An
    // integer is parsed as signed only when negative: 18446744073709551615 passes, while
    // 18446744073709551616 and -9223372036854775809 give ERANGE.
    if (number.find_first_of(".eE") != std::string::npos) {
        if (!std::isfinite(strtod(number.c_str(), nullptr)))
            return "the number " + quoted(number.c_str()) + " is out of range of a double";
        return "";
    }
    if (number[0] == '-')
        (void)strtoll(number.c_str(), nullptr, 10);
    else
        (void)strtoull(number.c_str(), nullptr, 10);
    return errno == ERANGE ? "the number " + quoted(number.c_str()) + " is out of range of a 64-bit integer" : "";
}

/// The error of a request that json-c parsed but that can't be carried out as sent, read from its text, since the
/// parsed request no longer shows it: json-c ends a key at a NUL character ("request\u0000junk" would be taken for
/// "request"), and see numberRangeFault. "" when there is none. The text is known to be JSON.
std::string textFault(const char *text, size_t length) {
    // Walks the raw text once, skipping each text whole and taking each run of number characters
    // outside texts as one number; the letters of true, false and null are passed one at a time,
    // since a number only starts at '-' or a digit.
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isInNumber = [&](char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; };
    for (size_t i = 0; i < length;) {
        if (text[i] == '"') {
            // On past the text's closing quote. An escape is two characters (the digits of "\uXXXX" are plain ones).
            bool holdsNul = false;
            // An escaped quote is skipped together with its backslash, so the loop ends only at
            // the closing quote; the text is known to be JSON, so that quote is there.
            for (++i; text[i] != '"'; ++i) {
                if (text[i] == '\\') {
                    holdsNul = holdsNul || strncmp(text + i + 1, "u0000", 5) == 0;
                    ++i;
                }
            }
            ++i;
            // A text followed by a colon is a key. NUL in other texts is found in the parsed request.
            size_t next = i;
            // Whitespace may stand between a key and its colon, so a text followed by spaces and
            // then ':' still counts as a key.
            while (next < length && strchr(" \t\r\n", text[next]))
                ++next;
            if (holdsNul && next < length && text[next] == ':')
                return "Error: The control request is not strict JSON text: a key holds a NUL character.";
        } else if (text[i] == '-' || isDigit(text[i])) {
            size_t start = i;
            // The run takes signs, points and exponents too, so "-1e+5" is handed to
            // numberRangeFault as one number.
            while (i < length && isInNumber(text[i]))
                ++i;
            std::string fault = numberRangeFault(std::string(text + start, i - start));
            if (!fault.empty())
                return "Error: The control request can't be carried out: " + fault + ".";
        } else {
            ++i;
        }
    }
    return "";
}

/// json-c writes a parsed number back in the form it was read ("0." stays "0."); write numbers afresh, so that
/// replies are JSON that every reader accepts.
void normaliseNumbers(json_object *value, int depth = 0) {
    if (!value || depth > maxRequestDepth)
        return;
    switch (json_object_get_type(value)) {
    case json_type_double:
    case json_type_int:
        // Clearing the serializer returns the number to json-c's default writer, which writes it
        // from its stored value instead of the text it was read from, so "0." is written as a
        // proper JSON number.
        json_object_set_serializer(value, nullptr, nullptr, nullptr);
        break;
    case json_type_array:
        for (size_t i = 0, n = json_object_array_length(value); i < n; ++i)
            normaliseNumbers(json_object_array_get_idx(value, i), depth + 1);
        break;
    case json_type_object: {
        json_object_object_foreach(value, key, member) {
            (void)key;
            normaliseNumbers(member, depth + 1);
        }
        break;
    }
    default:
        break;
    }
}

/// Parses a text that the composition wrote (leniently: its texts may hold numbers such as "0."). Sets `ok`.
json_object *parseCompositionText(const char *text, bool &ok) {
    enum json_tokener_error error = json_tokener_success;
    // Parsed leniently, unlike requests, since the composition's own texts may use forms that
    // strict parsing refuses; ok is false for a null text or any parse error, and numbers are
    // rewritten in either case.
    json_object *value = text ? json_tokener_parse_verbose(text, &error) : nullptr;
    ok = text && error == json_tokener_success;
    normaliseNumbers(value);
    return value;
}

// One control request: it takes the bytes, checks them, runs the handler its name selects and
// builds the reply. It owns both json-c trees and releases them when destroyed; entryPoints is
// held by reference, so a Request must not outlive the entry points it was given.
class Request {
public:
    Request(ZelRuntimeState *runtimeState, const ZelControlEntryPoints &entryPoints)
        : runtimeState(runtimeState), entryPoints(entryPoints), reply(json_object_new_object()) {}
    ~Request() {
        json_object_put(request);
        json_object_put(reply);
    }

    // The reply gets "ok": true only when no check failed; a failed check has already replaced the
    // whole reply through setError.
    std::string run(const char *bytes, size_t length) {
        if (parse(bytes, length))
            dispatch();
        if (!failed)
            json_object_object_add(reply, "ok", json_object_new_boolean(true));
        // Texts the composition gave (values, names) may hold bytes that are no character; they are replaced, so
        // that the reply stays UTF-8 (JSON's structure is ASCII: nothing else changes).
        std::string text = toText(reply);
        // The whole reply is checked first so that a reply that is already UTF-8 is returned as
        // is; otherwise every stray byte becomes U+FFFD, with no length limit.
        return ZelUtf8_isValid(text.data(), text.size()) ? text : validUtf8(text.data(), text.size(), SIZE_MAX);
    }

private:
    ZelRuntimeState *runtimeState;
    const ZelControlEntryPoints &entryPoints;
    json_object *request = nullptr;
    json_object *reply;
    std::string name;
    // Set by fail and by fireTriggerPort's refusal; it keeps run from adding "ok": true.
    bool failed = false;

    /// Always false, so that checks read `return fail(...)`.
    bool fail(const std::string &message) {
        ZEL_LOG("%s", message.c_str());
        failed = true;
        setError(message);
        return false;
    }

    void setError(const std::string &message) {
        // Keys a handler had already added are dropped, so an error reply holds only ok and error.
        json_object_put(reply);
        reply = json_object_new_object();
        json_object_object_add(reply, "ok", json_object_new_boolean(false));
        json_object_object_add(reply, "error", json_object_new_string(message.c_str()));
    }

    bool parse(const char *bytes, size_t length) {
        if (length == 0)
            return fail("Error: The control request is empty.");
        // Checked on the raw bytes before anything else, since a NUL would end every C text later
        // built from the request.
        if (memchr(bytes, '\0', length))
            return fail("Error: The control request is not JSON text: it holds a NUL byte.");
        // Replies and log lines quote the request's texts: they must be characters, never stray bytes.
        if (!ZelUtf8_isValid(bytes, length))
            return fail("Error: The control request is not valid UTF-8 text.");
        // Raw bytes below 0x20 other than space, tab, CR and LF can't stand unescaped in JSON.
        for (size_t i = 0; i < length; ++i)
            if (static_cast<unsigned char>(bytes[i]) < 0x20 && !strchr(" \t\r\n", bytes[i]))
                return fail("Error: The control request is not JSON text: it holds a control character that isn't "
                            "escaped.");
        // Whitespace around the object is no fault (a runner may end its text with a newline).
        while (length > 0 && strchr(" \t\r\n", bytes[length - 1]))
            --length;
        while (length > 0 && strchr(" \t\r\n", bytes[0])) {
            ++bytes;
            --length;
        }
        // A request of whitespace only, such as a lone newline, is empty once trimmed.
        if (length == 0)
            return fail("Error: The control request is empty.");
        // With the depth limit the tokener refuses deeper nesting instead of recursing into it.
        // Strict mode refuses much that json-c otherwise takes, but strictnessFault and textFault
        // still catch the numbers and NULs it lets through.
        json_tokener *tokener = json_tokener_new_ex(maxRequestDepth);
        if (!tokener)
            return fail("Error: The control request couldn't be read: out of memory.");
        json_tokener_set_flags(tokener, JSON_TOKENER_STRICT);
        // On the channel ZMQ_MAXMSGSIZE keeps length within 4 MiB, well inside an int.
        request = json_tokener_parse_ex(tokener, bytes, static_cast<int>(length));
        enum json_tokener_error error = json_tokener_get_error(tokener);
        size_t end = json_tokener_get_parse_end(tokener);
        json_tokener_free(tokener);
        // json_tokener_continue means the object was never closed, as in a request that stops
        // after "stop".
        if (error == json_tokener_continue)
            return fail("Error: The control request is not JSON text: it ends too early.");
        if (error != json_tokener_success)
            return fail(std::string("Error: The control request is not JSON text: ") + json_tokener_error_desc(error) +
                        ".");
        // The tokener stops after the first complete value, so two objects in a row leave text
        // behind and are refused.
        if (end < length)
            return fail("Error: The control request has text after its JSON object.");
        if (!json_object_is_type(request, json_type_object))
            return fail("Error: The control request is not a JSON object.");
        std::string fault = strictnessFault(request);
        if (!fault.empty())
            return fail("Error: The control request is not strict JSON text: " + fault + ".");
        std::string textError = textFault(bytes, length);
        if (!textError.empty())
            return fail(textError);
        json_object *nameValue = nullptr;
        if (!json_object_object_get_ex(request, "request", &nameValue) ||
            !json_object_is_type(nameValue, json_type_string))
            return fail("Error: The control request has no \"request\" text.");
        name = json_object_get_string(nameValue);
        return true;
    }

    // The key "request" is always allowed. For example, a stop request that also carries "now":
    // true fails with "takes no key 'now'".
    bool takesOnly(std::initializer_list<const char *> keys) {
        json_object_object_foreach(request, key, value) {
            (void)value;
            bool known = strcmp(key, "request") == 0;
            for (const char *k : keys)
                known = known || strcmp(key, k) == 0;
            if (!known)
                return fail("Error: The control request '" + name + "' takes no key " + quoted(key) + ".");
        }
        return true;
    }

    bool getString(const char *key, const char *&out) {
        json_object *value = nullptr;
        if (!json_object_object_get_ex(request, key, &value) || !json_object_is_type(value, json_type_string))
            return fail("Error: The control request '" + name + "' needs a text \"" + key + "\".");
        // Borrowed from the request tree, which lives as long as this Request.
        out = json_object_get_string(value);
        return true;
    }

    bool getValueText(std::string &out) {
        json_object *value = nullptr;
        if (!json_object_object_get_ex(request, "value", &value))
            return fail("Error: The control request '" + name + "' needs a \"value\".");
        // Any JSON value is taken. Its numbers passed the strict checks and json-c writes them
        // back as read, so the text passed on is the value as sent.
        out = toText(value); // a JSON null is written "null"
        return true;
    }

    bool getStringArray(const char *key, std::vector<const char *> &out) {
        json_object *array = nullptr;
        if (!json_object_object_get_ex(request, key, &array) || !json_object_is_type(array, json_type_array))
            return fail("Error: The control request '" + name + "' needs an array of texts \"" + key + "\".");
        for (size_t i = 0, n = json_object_array_length(array); i < n; ++i) {
            json_object *item = json_object_array_get_idx(array, i);
            if (!json_object_is_type(item, json_type_string))
                return fail("Error: The control request '" + name + "' needs an array of texts \"" + key + "\"; item " +
                            std::to_string(i) + " is no text.");
            out.push_back(json_object_get_string(item));
        }
        return true;
    }

    bool requireRunning() {
        if (runtimeState->isStopped())
            return fail("Error: The control request '" + name +
                        "' can't be carried out: the composition isn't "
                        "running.");
        return true;
    }

    bool requireEntryPoint(const void *function, const char *functionName) {
        if (!function)
            return fail("Error: The control request '" + name + "' can't be carried out: the composition exports no " +
                        functionName + ".");
        return true;
    }

    bool requirePublishedInput(const char *inputName) {
        if (!requireEntryPoint(reinterpret_cast<const void *>(entryPoints.getPublishedInputPortNames),
                               "getPublishedInputPortNames") ||
            !requireEntryPoint(reinterpret_cast<const void *>(entryPoints.getPublishedInputPortCount),
                               "getPublishedInputPortCount"))
            return false;
        // A null names array or a count of 0 finds nothing, so every name is refused.
        unsigned count = entryPoints.getPublishedInputPortCount();
        char **names = entryPoints.getPublishedInputPortNames();
        for (unsigned i = 0; names && i < count; ++i)
            if (names[i] && strcmp(names[i], inputName) == 0)
                return true;
        return fail("Error: The composition has no published input named " + quoted(inputName) + ".");
    }

    /// The port must be registered; with `needsValue`, it must hold a value (not carry events only).
    bool requirePort(const char *portIdentifier, bool needsValue) {
        // Asked without logging: the runtime's own message would quote the whole identifier, however long.
        if (!ZelCompositionRuntime_hasPort(runtimeState, portIdentifier))
            return fail("Error: The composition has no port " + quoted(portIdentifier) + ".");
        // A composition state for "Top" is made just to read the port's data and is freed at once;
        // a port whose data is null carries events only.
        ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
        bool hasValue = zelGetDataForPort(state, portIdentifier) != nullptr;
        zelFreeCompositionState(state);
        if (needsValue && !hasValue)
            return fail("Error: The port " + quoted(portIdentifier) + " carries events only; it holds no value.");
        return true;
    }

    void dispatch() {
        // Found by a linear search over this table; an unknown name fails with the name quoted, at
        // most 200 bytes of it.
        static const std::vector<std::pair<const char *, void (Request::*)()>> handlers = {
            {"stop", &Request::stop},
            {"pause", &Request::pause},
            {"unpause", &Request::unpause},
            {"listPublishedInputs", &Request::listPublishedInputs},
            {"getPublishedInput", &Request::getPublishedInput},
            {"setPublishedInput", &Request::setPublishedInput},
            {"firePublishedInputs", &Request::firePublishedInputs},
            {"getPortValue", &Request::getPortValue},
            {"setPortValue", &Request::setPortValue},
            {"fireTriggerPort", &Request::fireTriggerPort},
            {"setWantedPortData", &Request::setWantedPortData},
        };
        for (const auto &[requestName, handler] : handlers)
            if (name == requestName)
                return (this->*handler)();
        fail("Error: Unknown control request " + quoted(name.c_str()) + ".");
    }

    void stop() {
        if (!takesOnly({}))
            return;
        // The reply is sent after this returns; the socket's one-second linger lets it leave even
        // though the channel closes soon after.
        runtimeState->stopCompositionAsOrderedByComposition();
    }

    void setPaused(bool paused) {
        if (!takesOnly({}))
            return;
        ZelCompositionRuntime_setPaused(runtimeState, paused);
        ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
        // The reply reports the state read back from the composition, not the value asked for.
        json_object_object_add(reply, "paused", json_object_new_boolean(zelIsPaused(state)));
        zelFreeCompositionState(state);
    }
    void pause() { setPaused(true); }
    void unpause() { setPaused(false); }

    void listPublishedInputs() {
        // Needs all four listing functions, but not a running composition.
        if (!takesOnly({}) ||
            !requireEntryPoint(reinterpret_cast<const void *>(entryPoints.getPublishedInputPortCount),
                               "getPublishedInputPortCount") ||
            !requireEntryPoint(reinterpret_cast<const void *>(entryPoints.getPublishedInputPortNames),
                               "getPublishedInputPortNames") ||
            !requireEntryPoint(reinterpret_cast<const void *>(entryPoints.getPublishedInputPortTypes),
                               "getPublishedInputPortTypes") ||
            !requireEntryPoint(reinterpret_cast<const void *>(entryPoints.getPublishedInputPortDetails),
                               "getPublishedInputPortDetails"))
            return;
        unsigned count = entryPoints.getPublishedInputPortCount();
        char **names = entryPoints.getPublishedInputPortNames();
        char **types = entryPoints.getPublishedInputPortTypes();
        char **details = entryPoints.getPublishedInputPortDetails();
        json_object *inputs = json_object_new_array();
        for (unsigned i = 0; i < count; ++i) {
            json_object *input = json_object_new_object();
            // A missing name or type array, or a null entry in one, is listed as an empty text.
            json_object_object_add(input, "name", json_object_new_string(names && names[i] ? names[i] : ""));
            json_object_object_add(input, "type", json_object_new_string(types && types[i] ? types[i] : ""));
            bool ok = false;
            // Details that aren't a JSON object are replaced by an empty object with a warning, so
            // one bad entry doesn't fail the whole listing.
            json_object *parsed = parseCompositionText(details ? details[i] : nullptr, ok);
            if (!ok || !json_object_is_type(parsed, json_type_object)) {
                ZEL_LOG("Warning: The details of published input %s are not a JSON object; listed as empty.",
                        quoted(names && names[i] ? names[i] : "").c_str());
                json_object_put(parsed);
                parsed = json_object_new_object();
            }
            json_object_object_add(input, "details", parsed);
            json_object_array_add(inputs, input);
        }
        json_object_object_add(reply, "publishedInputs", inputs);
    }

    void getPublishedInput() {
        const char *inputName = nullptr;
        // The checks run in order and stop at the first failure: keys, name text, running
        // composition, the input's existence, then the value function.
        if (!takesOnly({"name"}) || !getString("name", inputName) || !requireRunning() ||
            !requirePublishedInput(inputName) ||
            !requireEntryPoint(reinterpret_cast<const void *>(entryPoints.getPublishedInputPortValue),
                               "getPublishedInputPortValue"))
            return;
        char *text = entryPoints.getPublishedInputPortValue(inputName, 1);
        bool ok = false;
        json_object *value = parseCompositionText(text, ok);
        if (!ok) {
            fail("Error: The composition gave no JSON value for published input " + quoted(inputName) + ".");
        } else {
            json_object_object_add(reply, "name", json_object_new_string(inputName));
            json_object_object_add(reply, "value", value);
            // The reply now owns value; clearing the pointer keeps the put below from releasing
            // it, while on failure that put releases whatever was parsed.
            value = nullptr;
        }
        json_object_put(value);
        // The value text is released with free, so the composition must hand it over allocated by
        // malloc.
        free(text);
    }

    void setPublishedInput() {
        const char *inputName = nullptr;
        std::string valueText;
        if (!takesOnly({"name", "value"}) || !getString("name", inputName) || !getValueText(valueText) ||
            !requireRunning() || !requirePublishedInput(inputName) ||
            !requireEntryPoint(reinterpret_cast<const void *>(entryPoints.setPublishedInputPortValue),
                               "setPublishedInputPortValue"))
            return;
        entryPoints.setPublishedInputPortValue(inputName, valueText.c_str());
    }

    void firePublishedInputs() {
        std::vector<const char *> names;
        if (!takesOnly({"names"}) || !getStringArray("names", names) || !requireRunning() ||
            !requireEntryPoint(reinterpret_cast<const void *>(entryPoints.firePublishedInputPortEvent),
                               "firePublishedInputPortEvent"))
            return;
        // Every name is checked before anything fires: a request with one wrong name changes nothing.
        for (const char *inputName : names)
            if (!requirePublishedInput(inputName))
                return;
        // An empty "names" array passes every check and reaches the entry point with a count of 0.
        entryPoints.firePublishedInputPortEvent(names.data(), static_cast<unsigned>(names.size()));
    }

    void getPortValue() {
        const char *port = nullptr;
        json_object *formValue = nullptr;
        if (!takesOnly({"port", "form"}) || !getString("port", port))
            return;
        // Read as a 64-bit integer so that a form such as 4294967297 stays out of range instead of
        // wrapping to 1. A missing form, or one that isn't an integer such as 1.0, stays -1 and is
        // refused.
        int64_t form = -1;
        if (json_object_object_get_ex(request, "form", &formValue) && json_object_is_type(formValue, json_type_int))
            form = json_object_get_int64(formValue);
        if (form < 0 || form > 2) {
            fail("Error: The control request 'getPortValue' needs a \"form\": 0 (summary), 1 (JSON text) or 2 "
                 "(inter-process text).");
            return;
        }
        // The form is checked before the composition is asked anything.
        if (!requireRunning() || !requirePort(port, true))
            return;
        char *text = ZelCompositionRuntime_getPortValue(runtimeState, port, static_cast<int>(form));
        if (!text) {
            fail("Error: The composition gave no value for port " + quoted(port) + ".");
            return;
        }
        json_object_object_add(reply, "port", json_object_new_string(port));
        json_object_object_add(reply, "form", json_object_new_int(static_cast<int>(form)));
        json_object_object_add(reply, "text", json_object_new_string(text));
        // The text is copied into the reply before it is freed.
        free(text);
    }

    void setPortValue() {
        const char *port = nullptr;
        std::string valueText;
        if (!takesOnly({"port", "value"}) || !getString("port", port) || !getValueText(valueText) ||
            !requireRunning() || !requirePort(port, true))
            return;
        ZelCompositionRuntime_setPortValue(runtimeState, port, valueText.c_str());
    }

    void fireTriggerPort() {
        const char *port = nullptr;
        if (!takesOnly({"port"}) || !getString("port", port) || !requireRunning() || !requirePort(port, false))
            return;
        if (!ZelCompositionRuntime_isTriggerPort(runtimeState, port)) {
            fail("Error: The port " + quoted(port) + " is not a trigger port.");
            return;
        }
        // A non-null result is a refusal text that the caller must free.
        if (char *refusal = ZelCompositionRuntime_fireTriggerPortEvent(runtimeState, port)) {
            // Already logged by the composition: only the reply is left to say it, as the refusal of this request
            // (the composition's words are meant for whoever fired the port, which may be no runner).
            std::string reason = refusal;
            free(refusal);
            // A refusal "Error: X" becomes "Error: The control request 'fireTriggerPort' can't be
            // carried out: X".
            if (reason.rfind("Error: ", 0) == 0)
                reason.erase(0, strlen("Error: "));
            // failed and setError are used directly instead of fail, which would log the message a
            // second time.
            failed = true;
            setError("Error: The control request '" + name + "' can't be carried out: " + reason);
        }
    }

    void setWantedPortData() {
        std::vector<const char *> ports;
        // Unlike the port value requests, this one needs no running composition.
        if (!takesOnly({"ports"}) || !getStringArray("ports", ports))
            return;
        // Every name is checked before the set is replaced: a request with one wrong name changes nothing.
        for (const char *port : ports)
            if (!requirePort(port, false))
                return;
        ZelTelemetry_setWantedPortData(runtimeState, ports.data(), ports.size());
    }
};

// Carries one request from the serve thread to the lifecycle queue and its reply back; bytes point
// into the ZeroMQ message, which stays open until the reply has been taken.
struct Job {
    ZelControlChannel *channel;
    const char *bytes;
    size_t length;
    std::string reply;
};

void sendReply(ZelControlChannel *channel, const std::string &reply) {
    if (zmq_send(channel->socket, reply.data(), reply.size(), 0) < 0)
        ZEL_LOG("Error: Couldn't send the reply to a control request: %s", zmq_strerror(zmq_errno()));
}

void receiveOne(ZelControlChannel *channel) {
    zmq_msg_t message;
    zmq_msg_init(&message);
    // Non-blocking because serve polled the socket first; EAGAIN and EINTR only mean that nothing
    // is waiting.
    if (zmq_msg_recv(&message, channel->socket, ZMQ_DONTWAIT) < 0) {
        if (zmq_errno() != EAGAIN && zmq_errno() != EINTR)
            ZEL_LOG("Error: Couldn't receive a control request: %s", zmq_strerror(zmq_errno()));
        zmq_msg_close(&message);
        return;
    }
    bool multipart = zmq_msg_more(&message);
    // The rest of a multipart request is drained, since a REP socket may send its reply only after
    // the whole request has been received.
    while (zmq_msg_more(&message)) {
        zmq_msg_close(&message);
        zmq_msg_init(&message);
        if (zmq_msg_recv(&message, channel->socket, 0) < 0)
            break;
    }

    std::string reply;
    if (multipart) {
        const char *text = "Error: A control request must be a single message part.";
        ZEL_LOG("%s", text);
        // Written by hand: the fixed text holds no character that JSON would need escaped.
        reply = std::string("{\"ok\":false,\"error\":\"") + text + "\"}";
    } else {
        Job job{channel, static_cast<const char *>(zmq_msg_data(&message)), zmq_msg_size(&message), {}};
        // The request runs on the lifecycle queue, in order with the composition's other outside
        // calls; job.reply is read as soon as ZelDispatch_sync_f returns, and the message is
        // closed only after that.
        ZelDispatch_sync_f(channel->runtimeState->getLifecycleQueue(), &job, [](void *context) {
            auto *j = static_cast<Job *>(context);
            j->reply = Request(j->channel->runtimeState, j->channel->entryPoints).run(j->bytes, j->length);
        });
        reply = std::move(job.reply);
    }
    zmq_msg_close(&message);
    // Every received request gets exactly one reply, which a REP socket needs before it can
    // receive the next.
    sendReply(channel, reply);
}

void serve(ZelControlChannel *channel) {
    for (;;) {
        // Polls the socket and the eventfd with no timeout.
        zmq_pollitem_t items[2] = {{channel->socket, 0, ZMQ_POLLIN, 0}, {nullptr, channel->wakeFd, ZMQ_POLLIN, 0}};
        if (zmq_poll(items, 2, -1) < 0) {
            if (zmq_errno() == EINTR)
                continue;
            ZEL_LOG("Error: The control channel stopped serving: %s", zmq_strerror(zmq_errno()));
            return;
        }
        // A wake-up ends the thread even when a request is waiting too.
        if (items[1].revents)
            return;
        if (items[0].revents & ZMQ_POLLIN)
            receiveOne(channel);
    }
}

// A null handle makes every entry point null.
template <typename F> F lookUp(void *handle, const char *name) {
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

} // namespace

ZelControlEntryPoints ZelControlEntryPoints_lookUp(void *executableHandle) {
    // Each function missing from the executable stays null; the requests that need it then fail
    // with "the composition exports no" and its name.
    ZelControlEntryPoints e{};
    e.getPublishedInputPortCount =
        lookUp<decltype(e.getPublishedInputPortCount)>(executableHandle, "getPublishedInputPortCount");
    e.getPublishedInputPortNames =
        lookUp<decltype(e.getPublishedInputPortNames)>(executableHandle, "getPublishedInputPortNames");
    e.getPublishedInputPortTypes =
        lookUp<decltype(e.getPublishedInputPortTypes)>(executableHandle, "getPublishedInputPortTypes");
    e.getPublishedInputPortDetails =
        lookUp<decltype(e.getPublishedInputPortDetails)>(executableHandle, "getPublishedInputPortDetails");
    e.getPublishedInputPortValue =
        lookUp<decltype(e.getPublishedInputPortValue)>(executableHandle, "getPublishedInputPortValue");
    e.setPublishedInputPortValue =
        lookUp<decltype(e.setPublishedInputPortValue)>(executableHandle, "setPublishedInputPortValue");
    e.firePublishedInputPortEvent =
        lookUp<decltype(e.firePublishedInputPortEvent)>(executableHandle, "firePublishedInputPortEvent");
    return e;
}

std::string ZelControlChannel_handleRequest(ZelRuntimeState *runtimeState, const ZelControlEntryPoints &entryPoints,
                                            const char *request, size_t length) {
    // Runs one request on the calling thread, not on the lifecycle queue; the served channel goes
    // through the same Request::run.
    return Request(runtimeState, entryPoints).run(request, length);
}

ZelControlChannel *ZelControlChannel_open(ZelRuntimeState *runtimeState, void *zmqContext, const std::string &address,
                                          const ZelControlEntryPoints &entryPoints, std::string &error) {
    void *socket = zmq_socket(zmqContext, ZMQ_REP);
    if (!socket) {
        error = zmq_strerror(zmq_errno());
        return nullptr;
    }
    // The reply to "stop" is sent just before the channel closes; let it leave.
    int linger = 1000;
    // The linger is in milliseconds: how long closing the socket waits for unsent messages.
    zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
    // maxRequestSize is an int64_t because ZMQ_MAXMSGSIZE takes a 64-bit value.
    if (zmq_setsockopt(socket, ZMQ_MAXMSGSIZE, &maxRequestSize, sizeof maxRequestSize) != 0) {
        error = std::string("couldn't limit the size of requests: ") + zmq_strerror(zmq_errno());
        zmq_close(socket);
        return nullptr;
    }

    auto *channel = new ZelControlChannel;
    channel->runtimeState = runtimeState;
    channel->entryPoints = entryPoints;
    // channel->socket is still null here, so a failed bind closes the socket directly before the
    // record is deleted.
    if (!ZelChannelEndpoint_bind(socket, address, channel->endpoint, error)) {
        zmq_close(socket);
        delete channel;
        return nullptr;
    }
    channel->socket = socket;
    // Only a warning: binding on every interface is allowed.
    if (ZelChannelEndpoint_listensOnEveryInterface(address))
        ZEL_LOG("Warning: The control channel at %s listens on every network interface: anyone who can reach the port "
                "controls the program.",
                quoted(address.c_str()).c_str());
    channel->wakeFd = eventfd(0, EFD_CLOEXEC);
    if (channel->wakeFd < 0) {
        error = std::string("no eventfd: ") + strerror(errno);
    } else {
        try {
            channel->thread = std::thread(serve, channel);
            return channel;
        } catch (const std::system_error &e) {
            error = std::string("no thread: ") + e.what();
        }
    }
    // Reached when the eventfd or the thread couldn't be made; the thread isn't joinable then, so
    // close only releases the eventfd if there is one, the socket and the socket file.
    ZelControlChannel_close(channel);
    return nullptr;
}

void ZelControlChannel_close(ZelControlChannel *channel) {
    if (!channel)
        return;
    // The thread must end before the socket is closed, since it alone uses the socket; writing 1
    // to the eventfd makes its poll return.
    if (channel->thread.joinable()) {
        uint64_t one = 1;
        if (write(channel->wakeFd, &one, sizeof one) != sizeof one)
            ZEL_LOG("Error: Couldn't wake the control channel: %s", strerror(errno));
        channel->thread.join();
    }
    if (channel->wakeFd >= 0)
        close(channel->wakeFd);
    zmq_close(channel->socket);
    // Removed only after the socket is closed, as ZelChannelEndpoint_removeSocketFile requires.
    ZelChannelEndpoint_removeSocketFile(channel->endpoint);
    delete channel;
}
