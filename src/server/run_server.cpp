#include "server/run_server.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "concurrency/cpu_count.h"
#include "concurrency/task_executor.h"
#include "lsp/connection.h"
#include "server/method_table.h"
#include "server/server.h"
#include "util/logging.h"
#include "util/memory.h"
#include "util/termination_signals.h"

namespace vorlane {

namespace {
constexpr std::size_t kMaxInFlight = 32;

// The server's state once it exists, for the watcher of termination signals.
struct StateSlot {
    std::mutex mutex;
    std::shared_ptr<ServerState> state;

    std::shared_ptr<ServerState> get() {
        std::lock_guard lock(mutex);
        return state;
    }
};
}  // namespace

int run_lsp_server() {
    // First, before any thread starts: every thread then has the termination
    // signals blocked, and the watcher alone takes them. A signal ends the
    // server as it would have (by that signal), but a pybabel command that
    // runs is stopped and cleaned up first.
    auto slot = std::make_shared<StateSlot>();
    const TerminationSignals signals([slot](int) {
        const std::shared_ptr<ServerState> state = slot->get();
        return state && state->pybabel_turns.stop_all();
    });

    // Installing fails only when a logger exists already; that one stays.
    install_logger(std::make_unique<Logger>(LogFilter::from_variable(std::getenv(kLogFilterVariable)),
                                            fd_log_sink(STDERR_FILENO)));
    log_event(LogLevel::Info, kLogTarget, "vorlane v" VORLANE_VERSION " (built " VORLANE_BUILD_TIME ") starting");

    // Repeated rebuilds must not grow the heap (see bench/README.md, server
    // memory). One arena per core: the pools use about as many threads.
    configure_allocator_for_long_run(usable_cpu_count());

    // Background tasks hold the executor (through their Server copies) for as
    // long as they run; they are never joined and end with the process.
    auto tasks = std::make_shared<TaskExecutor>();
    lsp::ServeOptions options;
    options.max_in_flight = kMaxInFlight;
    options.executor = tasks;  // requests and background work share the pools
    std::shared_ptr<ServerState> state;
    lsp::serve(
        STDIN_FILENO, STDOUT_FILENO,
        [&tasks, &state, &slot](const lsp::ClientHandle& client, lsp::Router& router) {
            Server server = new_server(client, tasks);
            state = server.state;
            {
                std::lock_guard lock(slot->mutex);
                slot->state = server.state;
            }
            register_methods(router, server);
        },
        options);

    // The connection gave up every pybabel command still waiting for its turn
    // (none starts now); one that runs finishes, so that no catalog is left
    // half written and its lock on the locale directory is let go only when
    // the child is done.
    if (state) state->pybabel_turns.wait_until_idle();

    // Background tasks are never joined and may still be running: end the
    // process here rather than run static destructors under them. Every
    // message is written already (the serve loop drains its output).
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace vorlane
