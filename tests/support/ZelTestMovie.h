// What ffprobe reads of a movie file, for the tests that record one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

/// ffprobe's view of a movie: format_name, codec_name, codec_type, width, height, nb_read_frames and nb_streams;
/// empty when ffprobe can't read it.
inline std::map<std::string, std::string> probeMovie(const std::string &path) {
    std::string out = path + ".probe";
    std::string command = "ffprobe -v error -count_frames -show_entries "
                          "format=format_name,nb_streams:stream=codec_name,codec_type,width,height,nb_read_frames "
                          "-of default=noprint_wrappers=1 '" +
                          path + "' > '" + out + "' 2>/dev/null";
    std::map<std::string, std::string> values;
    int status = std::system(command.c_str());
    std::ifstream file(out);
    std::string line;
    while (status == 0 && std::getline(file, line)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::remove(out.c_str());
    return values;
}

/// What ffmpeg says when it decodes the whole movie (its errors only): "" for a movie that plays to its end without
/// a fault; "(not decoded)" when ffmpeg couldn't be run.
inline std::string decodingErrors(const std::string &path) {
    std::string out = path + ".decode";
    std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f null - > '" + out + "' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream file(out);
    std::string errors((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    if (status != 0 && errors.empty())
        return "(not decoded)";
    return errors;
}

/// How many whole fragments (a moof box, then all of its mdat box) the movie file at `path` holds from its start.
inline int wholeFragments(const std::string &path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const uint64_t length = file ? static_cast<uint64_t>(file.tellg()) : 0;
    auto number = [](const unsigned char *bytes, int count) {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | bytes[i];
        return value;
    };
    int whole = 0;
    bool described = false;
    unsigned char header[16];
    for (uint64_t offset = 0; length - offset >= 16;) {
        file.seekg(static_cast<std::streamoff>(offset));
        if (!file.read(reinterpret_cast<char *>(header), sizeof header))
            break;
        uint64_t size = number(header, 4), headerSize = 8;
        if (size == 1) {
            size = number(header + 8, 8);
            headerSize = 16;
        }
        if (size < headerSize || size > length - offset)
            break;
        if (!memcmp(header + 4, "moof", 4)) {
            described = true;
        } else if (!memcmp(header + 4, "mdat", 4) && described) {
            ++whole;
            described = false;
        }
        offset += size;
    }
    return whole;
}
