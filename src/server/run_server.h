#pragma once
// The server path of the program.

namespace vorlane {

// Installs the log output (filtered by VORLANE_LOG), writes the start-up
// line, and serves the language server over standard input and output until
// the input ends, `exit` arrives or the output closes. Returns 0.
int run_lsp_server();

}  // namespace vorlane
