/*
 * Answers through stat what a path leads to, checking first for NUL, where c_str() would be cut
 * short.
 */
#include "PathTests.h"

#include "PathText.h"

#include <sys/stat.h>

namespace pavix::files {

bool path_is_file(std::string const& path)
{
    struct stat info {};
    return !holds_nul(path) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool path_is_folder(std::string const& path)
{
    struct stat info {};
    return !holds_nul(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}
