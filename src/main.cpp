// vorlane: language server and checker for the gettext catalogs of Python projects.
#include "server/run_server.h"

// Interim entry point: the language server only (the command line comes with
// its own branch).
int main() { return vorlane::run_lsp_server(); }
