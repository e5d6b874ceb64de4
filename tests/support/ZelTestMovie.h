// What ffprobe reads of a movie file, for the tests that record one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <iterator>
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
