// The manual page, in roff (man(7)), walked from the parser's own option
// table, so that every option and help text is the one torvex --help shows.
#include <sstream>
#include <string>
#include <string_view>

#include "command/options.hpp"
#include "pages.hpp"

namespace torvex::docs {
namespace {

// Text for roff: backslashes and hyphens escaped, and a line that would
// start with a control character made plain.
std::string roff(std::string_view text) {
    std::string out;
    bool line_start = true;
    for (char c : text) {
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        line_start = c == '\n';
    }
    return out;
}

// "-h, --help" or "--set KEY=VALUE" in bold and italics.
std::string option_heading(const CLI::Option& option) {
    std::string heading;
    for (const std::string& name : option.get_snames())
        heading += (heading.empty() ? "" : ", ") + std::string("\\fB") + roff(std::string("-") + name) + "\\fR";
    for (const std::string& name : option.get_lnames())
        heading += (heading.empty() ? "" : ", ") + std::string("\\fB") + roff(std::string("--") + name) + "\\fR";
    if (option.get_type_size() > 0 && !option.get_type_name().empty())
        heading += std::string(" \\fI") + roff(option.get_type_name()) + "\\fR";
    return heading;
}

void options(std::ostream& out, const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional()) continue;
        out << ".TP\n" << option_heading(*option) << "\n" << roff(option->get_description()) << "\n";
    }
}

void positionals(std::ostream& out, const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (!option->get_positional()) continue;
        out << ".TP\n\\fI" << roff(option->get_name()) << "\\fR\n"
            << roff(option->get_description()) << "\n";
    }
}

std::string synopsis(const CLI::App& command) {
    std::string line = std::string(".B torvex ") + roff(command.get_name()) + "\n[\\fIoptions\\fR]";
    for (const CLI::Option* option : command.get_options())
        if (option->get_positional()) line += std::string(" \\fI") + roff(option->get_name()) + "\\fR";
    return line + "\n";
}

// The footer's "Exit statuses:" lines, "  0    done: ...", as a list.
void exit_statuses(std::ostream& out, const std::string& footer) {
    std::istringstream lines(footer);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const std::size_t end = line.find(' ', start);
        const std::size_t text = line.find_first_not_of(' ', end);
        out << ".TP\n.B " << line.substr(start, end - start) << "\n"
            << roff(line.substr(text)) << "\n";
    }
}

}  // namespace

std::string man_page() {
    const cli::CommandLine line;
    const CLI::App& app = line.app;
    const std::string description = app.get_description();
    const std::size_t newline = description.find('\n');
    std::string summary = description.substr(0, newline);
    if (summary.starts_with("torvex: ")) summary = summary.substr(8);
    if (summary.ends_with(".")) summary.pop_back();

    std::ostringstream out;
    out << ".\\\" Generated from the command line's option table (cli/command/options.cpp) by "
           "docs/generator; do not edit.\n"
        << ".\\\" Regenerate with: " << REGENERATE << "\n"
        << ".TH TORVEX 1 \"\" \"torvex\" \"User Commands\"\n"
        << ".SH NAME\ntorvex \\- " << roff(summary) << "\n"
        << ".SH SYNOPSIS\n.B torvex\n";
    const auto subcommands = app.get_subcommands([](const CLI::App*) { return true; });
    for (const CLI::App* command : subcommands) out << ".br\n" << synopsis(*command);
    out << ".br\n.B torvex\n[\\fB\\-h\\fR] [\\fB\\-V\\fR]\n"
        << ".SH DESCRIPTION\n" << roff(description.substr(newline + 1)) << "\n"
        << "A batch run reads a job file (TOML) that names both groups' parameter files, the "
           "model, the linking and the outputs; see docs/job-file.md for every key and "
           "docs/outputs.md for every output field.\n"
        << ".SH OPTIONS\n";
    options(out, app);
    out << ".SH COMMANDS\n";
    for (const CLI::App* command : subcommands) {
        out << ".SS " << roff(command->get_name()) << "\n" << roff(command->get_description())
            << "\n";
        positionals(out, *command);
        options(out, *command);
    }
    out << ".SH EXIT STATUS\n";
    exit_statuses(out, app.get_footer());
    out << ".SH SEE ALSO\n"
        << "docs/job-file.md, docs/outputs.md, docs/methods.md in the source tree.\n";
    return out.str();
}

}  // namespace torvex::docs
