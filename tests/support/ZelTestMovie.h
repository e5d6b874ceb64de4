// What ffprobe reads of a movie file, for the tests that record one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
