#pragma once
// What the tests that stop child processes ask of the processes left behind.
#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vorlane {

// Whether process `pid` still runs: a zombie has ended (and may have nobody
// to reap it here).
inline bool alive(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

}  // namespace vorlane
