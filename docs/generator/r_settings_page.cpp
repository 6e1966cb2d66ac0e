// The R package's help page of the settings (r/torvex/man/torvex-settings.Rd),
// walked from the job's key table and the table of the R arguments that
// give its keys, so that every type, choice and default is the one the job
// reader checks and applies.
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "job/keys.hpp"
#include "key_text.hpp"
#include "markdown.hpp"
#include "pages.hpp"
#include "run/frame_arguments.hpp"

namespace torvex::docs {
namespace {

using job::KeySpec;
using job::Type;

// Text for an Rd file: its escapes, a backslash, a percent sign (which opens
// a comment) and braces.
std::string rd(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    return out;
}

std::string rd_code(std::string_view text) { return "\\code{" + rd(text) + "}"; }

// The R argument that gives the key ("criterion$points" for a key of the
// criterion's table), or empty when only `set` gives it.
std::string argument_of(std::string_view path) {
    for (const auto& [key, argument] : batch::ARGUMENT_KEYS) {
        if (key == path) return std::string(argument);
        if (key.ends_with('.') && job::parent_part(path) == key.substr(0, key.size() - 1))
            return std::string(argument) + std::string(job::last_part(path));
    }
    return "";
}

// What a value of the type is as an R argument.
const char* r_type(Type type) {
    switch (type) {
        case Type::Table: return "a list";
        case Type::Text: return "a text";
        case Type::Whole: return "a whole number";
        case Type::Number: return "a number";
        case Type::Flag: return "TRUE or FALSE";
        case Type::Pair: return "two numbers, such as c(-4, 4)";
        case Type::Anchors: return "item labels (texts) or item numbers (from 1)";
        case Type::Parameters: return "1, 2 or 3 (or \"1PL\", \"2PL\", \"3PL\")";
    }
    return "";
}

// A key's TOML value as the R value an argument gives for it.
std::string r_value(std::string_view toml) {
    if (toml == "true") return "TRUE";
    if (toml == "false") return "FALSE";
    if (toml.size() >= 2 && toml.front() == '[' && toml.back() == ']')
        return "c(" + std::string(toml.substr(1, toml.size() - 2)) + ")";
    return std::string(toml);
}

void key_items(std::ostream& out, std::string_view table) {
    out << "\\describe{\n";
    for (const KeySpec& key : job::job_keys()) {
        if (key.type == Type::Table || job::parent_part(key.path) != table ||
            batch::refused_over_frames(key.path))
            continue;
        const std::string argument = argument_of(key.path);
        const bool by_argument = !argument.empty();
        const std::string type = by_argument ? r_type(key.type) : job::expected(key.type);
        const std::string allowed = key.type == Type::Parameters ? "" : choices(key);
        const std::string fallback =
            key.fallback.empty() ? "none"
                                 : rd_code(by_argument ? r_value(key.fallback) : key.fallback);
        out << "  \\item{" << rd_code(key.path) << ", "
            << (by_argument ? "argument " + rd_code(argument) : std::string("by \\code{set}"))
            << ":}{"
            << rd(sentence(type + (allowed.empty() ? "" : ": " + allowed))) << " Default: "
            << fallback << ". " << rd(sentence(key.doc)) << "}\n";
    }
    out << "}\n";
}

// Whether a table has a key that a run over frames takes.
bool has_taken_keys(std::string_view table) {
    for (const KeySpec& key : job::job_keys())
        if (key.type != Type::Table && job::parent_part(key.path) == table &&
            !batch::refused_over_frames(key.path))
            return true;
    return false;
}

}  // namespace

std::string r_settings_page() {
    // Every argument names a key (or a table) of the job.
    for (const auto& [key, argument] : batch::ARGUMENT_KEYS) {
        const std::string_view path = key.ends_with('.') ? key.substr(0, key.size() - 1) : key;
        if (job::find_key(path) == nullptr)
            throw std::runtime_error("the R argument " + std::string(argument) +
                                     " gives the key " + std::string(key) +
                                     ", which the job's key table lacks");
    }
    std::ostringstream out;
    out << "% Generated from batch/job/keys.cpp (the job's keys) and "
           "batch/run/frame_arguments.hpp (the R arguments that give them) by docs/generator; "
           "do not edit. Regenerate with: "
        << REGENERATE << "\n"
        << "\\name{torvex-settings}\n"
           "\\alias{torvex-settings}\n"
           "\\title{Settings and their defaults}\n"
           "\\description{\n"
           "The settings that \\code{\\link{torvex_dif}} and \\code{\\link{torvex_link}} take: "
           "the keys of the command line's job file that a run over frames reads, each with "
           "the argument that gives it (the elements of the lists \\code{criterion} and "
           "\\code{purify} give the keys of their tables by their names, and "
           "\\code{purify = TRUE} alone sets \\code{linking.purify.enabled}), or \\code{set} "
           "where only \\code{set} does. Any key can be given by \\code{set} as "
           "\\code{\"KEY=VALUE\"}, the value in TOML as the command line's \\option{--set} takes "
           "it, such as \\code{set = \"dfit.points=61\"}. Each key has its type, the values it "
           "allows, the value a run without it gets (as the argument gives it; for a key of "
           "\\code{set}, in TOML; none: the key is needed where the run needs it, or its "
           "meaning says what happens without it), and what it holds. Where an "
           "argument's own default differs, its help page says so (\\code{matrices} is "
           "\\code{TRUE} with covariance matrices).\n\n"
           "The groups' parameters and covariance matrices are the arguments "
           "\\code{reference}, \\code{focal}, \\code{reference_vcov} and \\code{focal_vcov}; "
           "the job's keys of the groups' files and of the outputs";
    for (std::size_t i = 0; i < std::size(batch::FILE_SECTIONS); ++i)
        out << (i == 0 ? " (" : i + 1 == std::size(batch::FILE_SECTIONS) ? " and " : ", ")
            << rd_code(std::string(batch::FILE_SECTIONS[i]) + ".*");
    out << ") are refused.\n"
           "}\n"
           "\\section{Top-level keys}{\n";
    key_items(out, "");
    out << "}\n";
    for (const KeySpec& key : job::job_keys()) {
        if (key.type != Type::Table || !has_taken_keys(key.path)) continue;
        out << "\\section{" << rd(key.path) << "}{\n" << rd(sentence(key.doc)) << "\n";
        key_items(out, key.path);
        out << "}\n";
    }
    out << "\\seealso{\\code{\\link{torvex_dif}}, \\code{\\link{torvex_link}}}\n";
    return out.str();
}

}  // namespace torvex::docs
