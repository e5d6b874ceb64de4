// Helpers shared by the window value type tests.
#pragma once

#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"

#include <json-c/json.h>

#include <cstdlib>
#include <string>
#include <vector>

/// Takes a malloc'd text; NULL reads as "(NULL)".
inline std::string takeText(char *text) {
    std::string s = text ? text : "(NULL)";
    free(text);
    return s;
}

/// The plain JSON text of a JSON value, which is released.
inline std::string takeJson(json_object *json) {
    std::string s = json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
    json_object_put(json);
    return s;
}

/// Parses JSON text for the duration of a test.
struct ParsedJson {
    json_object *json;
    explicit ParsedJson(const char *text) : json(json_tokener_parse(text)) {}
    ~ParsedJson() { json_object_put(json); }
};

/// A heap-registered block that stands for a window object.
inline void *makeFakeWindow() {
    void *window = malloc(16);
    ZelRegisterF(window, free, __FILE__, __LINE__, __func__, "window");
    return window;
}

/// A metadata text is JSON, commas before closing brackets allowed.
inline json_object *parseMetadata(const char *text) {
    std::string cleaned;
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] == ',') {
            size_t j = i + 1;
            while (text[j] == ' ')
                ++j;
            if (text[j] == ']' || text[j] == '}')
                continue;
        }
        cleaned += text[i];
    }
    return json_tokener_parse(cleaned.c_str());
}
