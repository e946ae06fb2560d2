#pragma once
// The program's entry: parse the command line, then run one command or the
// language server, and give back the process exit code.
#include <string>
#include <vector>

namespace vorlane {

// `argv` as the process received it (the first names the program).
int run_cli(const std::vector<std::string>& argv);

}  // namespace vorlane
