/*
 * Holds the console's stream pointers, line counters and remembered question in one State object,
 * reached through state(). Redirecting or restoring replaces it whole, so counters never carry
 * over between streams. The streams are borrowed and must outlive their use here.
 */
#include "recio/console.hpp"

#include <iostream>

namespace torvex::recio::console {
namespace {

State standard() { return State{&std::cin, &std::cout, &std::cerr, false, 0, 0, {}}; }

State& state() {
    // Built on first call, so other files' static initialisers can use the console.
    static State s = standard();
    return s;
}

}  // namespace

std::istream& in() { return *state().in; }
std::ostream& out() { return *state().out; }
std::ostream& err() { return *state().err; }

void redirect(std::istream& in, std::ostream& out, std::ostream& err) {
    state() = State{&in, &out, &err, false, 0, 0, {}};
}

void restore() { state() = standard(); }

State current_state() { return state(); }

void put_back(State saved) noexcept { state() = std::move(saved); }

void mark_line_open() { state().line_open = true; }
bool line_open() { return state().line_open; }

void end_open_line() {
    if (state().line_open) {
        out() << "\r\n";
        state().line_open = false;
    }
}

bool read_line(std::string& line) {
    out().flush();
    // getline fails only when no character is left; a last line without a
    // line end is still delivered.
    if (!std::getline(in(), line)) return false;
    // Dropped before the extent is measured; otherwise "ab" followed by CR would count three
    // columns, not two.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++state().lines_read;
    const std::size_t last = line.find_last_not_of(' ');
    state().last_line_extent = last == std::string::npos ? 0 : last + 1;
    return true;
}

long lines_read() { return state().lines_read; }

std::size_t last_line_extent() { return state().last_line_extent; }

void remember_record(std::string_view record) {
    // A lone control character or an all-blank record keeps the earlier question.
    if (record.size() <= 1) return;
    record.remove_prefix(1);
    std::size_t first = record.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    std::size_t last = record.find_last_not_of(' ');
    // For "0 NAME:  " the control character goes, then the outer blanks, leaving "NAME:".
    state().last_record.assign(record.substr(first, last - first + 1));
}

const std::string& last_record() { return state().last_record; }

void to_stderr(std::string_view text) {
    out().flush();
    err() << text;
    err().flush();
}

}  // namespace torvex::recio::console
