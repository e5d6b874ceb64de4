// A temporary folder that a test's files go to, removed with everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <string>

namespace zeltest {

class TemporaryFolder {
public:
    /// Made as /tmp/`prefix`-XXXXXX; path() is empty when it couldn't be made.
    explicit TemporaryFolder(const std::string &prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TemporaryFolder() {
        if (!path_.empty())
            (void)!std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::string &path() const { return path_; }

private:
    std::string path_;
};

} // namespace zeltest
