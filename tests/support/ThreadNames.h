#pragma once

#include <dirent.h>
#include <fstream>
#include <string>

namespace quillon::test
{
// How many threads of this process carry the name (Linux: /proc/self/task/*/comm).
inline int threadsNamed (const std::string& name)
{
    int count = 0;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
        {
            std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
            std::string threadName;
            if (entry->d_name[0] != '.' && std::getline (comm, threadName) && threadName == name)
                ++count;
        }
        closedir (tasks);
    }
    return count;
}
} // namespace quillon::test
