#include "recio/session.hpp"

#include <utility>

namespace torvex::recio {

// What was there is copied first (the only step that can throw), so that a
// failed start changes nothing.
ConsoleSession::ConsoleSession(std::istream& in, std::ostream& out, std::ostream& err,
                               SessionHandlers handlers)
    : console_(console::current_state()),
      exit_(current_exit_handler()),
      commands_(current_command_runner()) {
    console::redirect(in, out, err);
    if (handlers.exit) set_exit_handler(*handlers.exit);
    if (handlers.commands) set_command_runner(*handlers.commands);
}

ConsoleSession::~ConsoleSession() {
    set_command_runner(commands_);
    set_exit_handler(exit_);
    console::put_back(std::move(console_));
}

}  // namespace torvex::recio
