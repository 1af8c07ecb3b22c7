#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace rovan {

/// What the first word of the argument text asks for.
enum class Request { assemble, diagnostics, quiet, help, version, misuse };

struct Command {
  Request request;
  /// For a run, its argument text; for a misuse, what to tell the user.
  std::string text;
};

/// Reads the argument text. Only a first word that begins with "--" is an option, and only when
/// it is one of them exactly; any other text is a run's argument text as it stands.
Command read_command(std::string_view argument_text);

/// True when the command assembles and shows the run's console, which is then the run's own.
bool shows_console(const Command& command);

/// Carries out the command: a run's console and the help go to `out`, diagnostics and complaints
/// to `err`. Returns the exit status.
int carry_out(const Command& command, std::ostream& out, std::ostream& err);

}  // namespace rovan
