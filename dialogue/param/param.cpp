// The parameter dialogue.  Every question and message is a console record
// under its own format; answers are read in one of three ways: a text line
// under "(A)", a letter under "(A1)" (only the first character counts), or
// free-form numbers.  Whatever the record facility cannot read ends the run
// there, so nothing here has a recovery of its own.
#include "param/param.hpp"

#include <string>

#include "common/run_summary_formats.hpp"
#include "recio/console.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex {
namespace {

using recio::CONSOLE_IN;
using recio::CONSOLE_OUT;

// The first character of the answer line (a blank for an empty line).
char letter_answer() {
    Text<1> ANSWER;
    recio::read(CONSOLE_IN, "(A1)", {ANSWER});
    return ANSWER.chars[0];
}

// Reads letter answers until one is one of two accepted letters, each
// accepted as typed in upper or lower case and compared exactly; every other
// answer writes the refusal and is read again.  True for the first letter.
bool choose(char first, char second, std::string_view refusal) {
    constexpr char to_lower = 'a' - 'A';
    for (;;) {
        const char c = letter_answer();
        if (c == first || c == first + to_lower) return true;
        if (c == second || c == second + to_lower) return false;
        recio::write(CONSOLE_OUT, refusal);
    }
}

bool yes_or_no() { return choose('Y', 'N', "(1X,'PLEASE ENTER: Y/N  ')"); }

// Asks for the name of a file; `which` is "1ST", "2ND" or "OUTPUT".  The
// name field holds 64 characters, so a longer name would silently become
// another one: an answer with anything but blanks beyond column 64 ends the
// run before any file is opened.
void ask_file_name(std::string_view which, Text64& NAME) {
    constexpr std::size_t LIMIT = 64;
    recio::write(CONSOLE_OUT, "(1X,'ENTER THE NAME OF THE ',A,' FILE:'/)", {which});
    recio::read(CONSOLE_IN, "(A)", {NAME});
    const std::size_t extent = recio::console::last_line_extent();
    if (extent <= LIMIT) return;
    recio::runtime_failure(
        recio::Failure::CannotOpen,
        "reading the answer to \"ENTER THE NAME OF THE " + std::string(which) +
            " FILE:\" (console input, line " + std::to_string(recio::console::lines_read()) +
            ")\nreason: the name runs to column " + std::to_string(extent) +
            "; file names are limited to 64 characters");
}

// The three questions about one parameter file; `which` is "1ST" or "2ND".
void ask_file(std::string_view which, Text64& FILE, std::int32_t& NSKIP, Text64& FMT) {
    ask_file_name(which, FILE);
    recio::write(CONSOLE_OUT, "(1X,'ENTER NUMBER OF RECORD SKIPPED FROM ',A,' FILE:  ')",
                 {which});
    recio::read_list(CONSOLE_IN, {NSKIP});
    recio::write(CONSOLE_OUT, "(1X,'ENTER FORMAT OF THE ',A,' FILE:'/)", {which});
    recio::read(CONSOLE_IN, "(A)", {FMT});
}

// A question answered by one real number; `what` is inserted into `format`.
void ask_real(std::string_view format, std::string_view what, float& value) {
    recio::write(CONSOLE_OUT, format, {what});
    recio::read_list(CONSOLE_IN, {value});
}

}  // namespace

void PARAM(Text64& TITLE, std::int32_t& NPAR, bool& FIXC, float& D, std::int32_t& NITEM,
           bool& VARCOV, Text64& FILE1, std::int32_t& NSKIP1, Text64& FMT1, Text64& FILE2,
           std::int32_t& NSKIP2, Text64& FMT2, float& A, float& K, float& THETA1, float& THETA2,
           Text64& OUTFIL) {
    recio::CallFrame frame("PARAM");

    // The scaling constants of the two metrics, as stored.
    constexpr float LOGISTIC_D = 1.0f;
    constexpr float NORMAL_D = 1.703f;

    // One pass per iteration; a "no" at the confirmation starts the next.
    for (;;) {
        recio::write(CONSOLE_OUT, "(1X,'TYPE A TITLE FOR THE COMPUTER RUN:'/)");
        recio::read(CONSOLE_IN, "(A)", {TITLE});

        recio::write(CONSOLE_OUT, "(1X,'ENTER NUMBER OF PARAMETERS IN ICC MODEL: 1/2/3  ')");
        for (;;) {
            recio::read_list(CONSOLE_IN, {NPAR});
            if (NPAR >= 1 && NPAR <= 3) break;
            recio::write(CONSOLE_OUT, "(1X,'PLEASE ENTER: 1/2/3  ')");
        }

        if (NPAR == 3) {
            recio::write(CONSOLE_OUT, "(1X,'DO YOU USE 3PM WITH FIXED C? Y/N  ')");
            FIXC = yes_or_no();
        } else {
            FIXC = false;
        }

        recio::write(CONSOLE_OUT, "(1X,'IS METRIC LOGISTIC OR NORMAL? L/N  ')");
        const bool logistic = choose('L', 'N', "(1X,'PLEASE ENTER: L/N  ')");
        D = logistic ? LOGISTIC_D : NORMAL_D;

        // An out-of-range count repeats the question itself.
        for (;;) {
            recio::write(CONSOLE_OUT, "(1X,'ENTER NUMBER OF ITEMS: 1-100  ')");
            recio::read_list(CONSOLE_IN, {NITEM});
            if (NITEM >= 1 && NITEM <= 100) break;
            recio::write(CONSOLE_OUT, "(1X,'NUMBER OF ITEMS IS OUT OF RANGE.')");
        }

        recio::write(CONSOLE_OUT, "(1X,'DO YOU HAVE VARIANCE-COVARIANCE MATRICES? Y/N  ')");
        VARCOV = yes_or_no();

        ask_file("1ST", FILE1, NSKIP1, FMT1);
        ask_file("2ND", FILE2, NSKIP2, FMT2);

        ask_real("(1X,'ENTER THE VALUE OF EQUATING ',A,':  ')", "SLOPE (A)", A);
        ask_real("(1X,'ENTER THE VALUE OF EQUATING ',A,':  ')", "INTERCEPT (K)", K);
        ask_real("(1X,'ENTER THE VALUE OF ',A,' FOR CLOSED-INTERVAL:  ')", "THETA1", THETA1);
        ask_real("(1X,'ENTER THE VALUE OF ',A,' FOR CLOSED-INTERVAL:  ')", "THETA2", THETA2);

        ask_file_name("OUTPUT", OUTFIL);

        recio::write(CONSOLE_OUT, run_summary_format(model_kind(NPAR, FIXC)),
                     {TITLE, NPAR, D, NITEM, FILE1, NSKIP1, FMT1, FILE2, NSKIP2, FMT2, A, K,
                      THETA1, THETA2, OUTFIL});

        recio::write(CONSOLE_OUT, "(1X,'ARE THE ABOVE SPECIFICATIONS CORRECT? Y/N  ')");
        if (yes_or_no()) return;
    }
}

}  // namespace torvex
