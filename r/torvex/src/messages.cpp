// The faults of a run over frames as the R error says them: placed at the
// R argument or the frame's row, job keys named by the R arguments, a fault
// repeated over many rows told once.
#include "torvex_r.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <utility>

#include "run/frame_arguments.hpp"

namespace torvex_r {

using namespace torvex;

namespace {

bool key_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A message of the job reader in the R functions' terms: each job key an
// argument gives named by the argument ("model.metric" as "metric"), the
// key that opens the message left out when the place already names it.
std::string in_r_terms(std::string message, bool placed_at_argument) {
    if (message.starts_with("missing key \"model.metric\": "))
        message = "metric is missing: give " + message.substr(28);
    // The R functions take covariance matrices, not files.
    for (std::size_t at = message.find("covariance file"); at != std::string::npos;
         at = message.find("covariance file", at))
        message.replace(at, 15, "covariance matrix");
    for (const auto& [key, argument] : torvex::batch::ARGUMENT_KEYS) {
        if (key == argument) continue;  // named the same in R
        const bool table = key.ends_with('.');
        for (std::size_t at = message.find(key); at != std::string::npos;
             at = message.find(key, at + 1)) {
            if (at > 0 && (key_character(message[at - 1]) || message[at - 1] == '.')) continue;
            std::size_t end = at + key.size();
            if (table) {
                while (end < message.size() && key_character(message[end])) ++end;
                if (end == at + key.size()) continue;
            } else if (end < message.size() && (key_character(message[end]) || message[end] == '.')) {
                continue;
            }
            std::string replacement = std::string(argument) + message.substr(at + key.size(), end - at - key.size());
            if (at == 0 && placed_at_argument && message.compare(end, 2, ": ") == 0) {
                message.erase(0, end + 2);
                at = 0;
                continue;
            }
            message.replace(at, end - at, replacement);
        }
    }
    return message;
}

std::string fault_text(const Diagnostic& d, const std::vector<std::string>& settings,
                       const std::vector<std::string>& arguments) {
    std::string place = d.place.text();
    // A fault of a value the user gave as a job key (set =) keeps the key;
    // any other, of a run over frames, is said in the arguments' terms.
    bool from_set = false, at_argument = false;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        if (d.place.setting != "--set " + settings[i]) continue;
        place = arguments[i];
        from_set = arguments[i] == settings[i];
        at_argument = !from_set;
    }
    const std::string message =
        settings.empty() || from_set ? d.message : in_r_terms(d.message, at_argument);
    if (d.place.setting.empty() && (d.place.file == "reference" || d.place.file == "focal" ||
                                   d.place.file == "responses") &&
        d.place.line > 0)
        place = d.place.file + ", row " + std::to_string(d.place.line);
    if (d.place.setting.empty() &&
        (d.place.file == "reference_vcov" || d.place.file == "focal_vcov")) {
        const std::string row = "row " + std::to_string(d.place.line),
                          column = "column " + std::to_string(d.place.column);
        place = d.place.file + (d.place.line > 0 && d.place.column > 0 ? ", " + row + ", " + column
                                : d.place.line > 0                     ? ", " + row
                                : d.place.column > 0                   ? ", " + column
                                                                       : std::string());
    }
    return place.empty() ? message : place + ": " + message;
}

// A message with its quoted parts (a cell's text, a label) left out: the
// same fault in another row reads the same.
std::string fault_shape(const std::string& message) {
    std::string shape;
    bool quoted = false;
    for (const char ch : message) {
        if (ch == '"') quoted = !quoted;
        if (!quoted) shape += ch;
    }
    return shape;
}

// The faults as the R error lists them: a fault of a frame's cell repeated
// in more than REPEATED rows (the same column and message but for the cell)
// is told once, with the count of rows, the first rows and the first
// message.
constexpr std::size_t REPEATED = 3, FIRST_ROWS = 5;

}  // namespace

FaultLines fault_lines(const std::vector<Diagnostic>& faults,
                       const std::vector<std::string>& settings,
                       const std::vector<std::string>& arguments) {
    // Each fault of a frame's row by its frame, kind and shape: the faults
    // of each shape.
    std::vector<std::string> keys(faults.size());
    std::map<std::string, std::vector<std::size_t>> shapes;
    for (std::size_t k = 0; k < faults.size(); ++k) {
        const Diagnostic& d = faults[k];
        if (d.place.setting.empty() && d.place.line > 0 &&
            (d.place.file == "reference" || d.place.file == "focal")) {
            keys[k] = d.place.file + "\n" + fault_kind_word(d.kind) + "\n" + fault_shape(d.message);
            shapes[keys[k]].push_back(k);
        }
    }
    FaultLines lines;
    for (std::size_t k = 0; k < faults.size(); ++k) {
        const std::vector<std::size_t>* shape = keys[k].empty() ? nullptr : &shapes[keys[k]];
        if (shape != nullptr && shape->size() >= REPEATED && shape->front() != k)
            continue;  // told with the first of its shape
        lines.kinds.emplace_back(fault_kind_word(faults[k].kind));
        if (shape == nullptr || shape->size() < REPEATED) {
            lines.texts.push_back(fault_text(faults[k], settings, arguments));
            continue;
        }
        std::string rows;
        for (std::size_t r = 0; r < std::min(FIRST_ROWS, shape->size()); ++r)
            rows += (r == 0 ? "" : ", ") + std::to_string(faults[(*shape)[r]].place.line);
        if (shape->size() > FIRST_ROWS)
            rows += " and " + std::to_string(shape->size() - FIRST_ROWS) + " more";
        lines.texts.push_back(faults[k].place.file + ", " + std::to_string(shape->size()) +
                              " rows (" + rows + "): " + faults[k].message + " (the first of them)");
    }
    return lines;
}


}  // namespace torvex_r
