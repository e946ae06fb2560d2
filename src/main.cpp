// vorlane: language server and checker for the gettext catalogs of Python projects.
#include <string>
#include <vector>

#include "cli/dispatch.h"

int main(int argc, char** argv) { return vorlane::run_cli(std::vector<std::string>(argv, argv + argc)); }
