// Small file operations that several modules need. Any thread.
#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

/// Moves the file `from` to `to` unless something is already at `to` (EEXIST then, and nothing moves): never
/// replaces a file. Returns 0 or an errno value.
inline int ZelFile_moveWithoutReplacing(const char *from, const char *to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    int failure = errno;
    if (failure != EINVAL && failure != ENOSYS)
        return failure;
    // A file system without that flag: a second link fails on an existing name just the same.
    if (link(from, to) != 0)
        return errno;
    unlink(from);
    return 0;
}
