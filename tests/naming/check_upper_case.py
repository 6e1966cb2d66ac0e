#!/usr/bin/env python3
"""Keeps upper-case FORTRAN-style identifiers (VARCOV, THETA1, GAMMQ, ESA as
a field) out of the C++ of core/, batch/, r/ and cli/ (but for the
dialogue's call points in cli/, which fill or read the dialogue's own
records under its names): every identifier of three or more characters
written in capitals, digits and underscores, outside strings, comments and
preprocessor lines, must be a constant: either named as C++ names constants,
words of two or more characters joined by underscores (MAX_ITEMS,
EXACT_COLUMNS), which FORTRAN 77's names of six characters never are, a
genuine constant or a system or library name of the allow-list below
(BLOCK, NAN, SIGINT, VECSXP), or an enumerator of ENUMERATORS where it is
one: declared in an enum's braces or named through its enum
(Statistic::ESA, P::CAB), never as a member or a variable.

    python3 tests/naming/check_upper_case.py ROOT            the check
    python3 tests/naming/check_upper_case.py ROOT --count core batch cli r
                                                 counts the identifiers found
                                                 that are neither constants nor
                                                 system names, per folder
                                                 (all of cli/)
"""
import os
import re
import sys

TOKEN = re.compile(r'R"([^(\s]*)\((?:.|\n)*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*'
                   r'|/\*(?:.|\n)*?\*/|^[ \t]*#[^\n]*|\b[A-Za-z_]\w*\b', re.M)
UPPER = re.compile(r'[A-Z][A-Z0-9_]{2,}')

# Constants, enumerators and names from the system and libraries, written in
# capitals as C++ writes constants: then CLI11's namespace CLI, and R's API
# (SEXP, VECSXP, CHAR, LENGTH ...; DSEXP is the name Rcpp's generated
# RcppExports.cpp gives the argument D).
CONSTANTS = set('''
ANY NO_WORDS NCDIF CDIF DTF ETS BLOCK CHI_LINKED ESA_LINKED H_LINKED STEP INDEX_COUNT NAN
SIGNED_DIFFERENCE UNSIGNED_DIFFERENCE KEY PARAMETER_COUNT SIGNED UNSIGNED DELTA MAX_ROUTINES
INFINITY MAX_THETA NAMES MAX_ITEMS CURVE_EXPONENT_LIMIT OUTPUT_KEYS RECORD_ORDER EQUATED_COUNT
HUGE_VAL ADJUSTMENT_WORDS ALL_PARAMETERS INDICES PANEL MAX_CELL_FAULTS MAX_THREADS MAX_NESTING
METHOD_WORDS STATISTIC_WORDS RULE_WORDS NULL_WORDS STRIP PART MOST_LISTED POINT_BLOCK EXIT_DONE
EXIT_JOB_REFUSED EXIT_OUTPUT_FAILED AT_FDCWD MAX_CRITERION_POINTS STATISTIC_COUNT WORDS
EXPONENT_LIMIT REPLICATION_FIELDS ITEM_PLOT_WIDTH ITEM_PLOT_HEIGHT LIMIT MAX_FAULTS BOM
MAX_JOB_BYTES KEYS MAX_PURIFICATION_ROUNDS WEIGHT_WORDS ALL_STATISTICS LOGISTIC NORMAL METRICS
INT32_MAX INT32_MIN ABILITY_SOURCE_WORDS DFIT_DEFAULT_POINTS PARALLEL_WORK EXACT_AREAS_WORK CHUNK
LORD_CHI_SQUARE_WORK LOW HIGH NOT_CONVERGED ALL_SHOWN SOURCES SYMMETRY_TOLERANCE PSD_TOLERANCE
DELIMITER_WORDS DECIMAL_WORDS ENCODING_WORDS SIGINT SIGTERM VALUES LLT LDLT MODELS
ABILITY_SCALE_WORDS RUN_SUMMARY_FIXED_C_FORMAT RUN_SUMMARY_FORMAT MAX_ATTEMPTS DEFAULT_DRAWS
DEFAULT_SEED DFIT_WORK_PER_POINT EXP_LIMIT LANCZOS LANCZOS_SCALE TAIL_LIMIT PLOT_SAMPLES STYLE
PATTERNS MOST_PLOTS MOST_ROWS NCDIF_SOURCE LABELLED_MOST POINTS_MOST NAMED_MOST PREFIXES
MAX_DFIT_POINTS MAX_ABILITIES PARAMETER_WORDS METRIC_WORDS MATCH_WORDS COVARIANCE_WORDS
CHART_WORDS DELIMITERS DECIMALS ENCODINGS EXIT_INTERRUPTED EXIT_TERMINATED KINDS STDERR_FILENO
STDOUT_FILENO TORVEX_VERSION S_ISDIR S_ISVTX S_ISREG LOCK_EX LOCK_NB RENAME_EXCHANGE LD_SLSQP
MAXEVAL_REACHED FILE STATISTIC_DOCS VALUE_DOCS REPLICATION_DOCS PARAMETER_DOCS CSV_DOCS JSON_DOCS
MFD_CLOEXEC EINTR W_OK X_OK AT_EACCESS ELOOP O_RDONLY O_DIRECTORY O_CLOEXEC EWOULDBLOCK ENOENT
EINVAL ENOSYS ENOTSUP SIG_BLOCK ESRCH F_DUPFD_CLOEXEC O_NOCTTY R_OK S_ISBLK S_ISCHR SIGALRM SIGHUP
SIGPIPE SIGPOLL SIGPROF SIGQUIT SIGUSR1 SIGUSR2 SIGVTALRM SIGXCPU SIGXFSZ ALONE GIB MIB HEX PIECE
SHOWN STOPPING UNIT REPEATED
O_WRONLY O_CREAT O_TRUNC SIGKILL WNOHANG WIFEXITED WEXITSTATUS WTERMSIG
CLI
SEXP NULL TYPEOF NA_STRING BEGIN_RCPP END_RCPP DL_FUNC STRSXP STRING_ELT REALSXP REAL INTSXP
INTEGER NA_INTEGER NA_REAL SET_STRING_ELT NA_LOGICAL SEXPTYPE LGLSXP LOGICAL CE_UTF8 FALSE TRUE
VECSXP CHAR LENGTH DSEXP
'''.split())

# Enumerators whose names are also the statistics' and parameters' names
# (Statistic::ESA, Index::CSA, Parameter::CAB): constants where they are
# enumerators, and nowhere else (a member or variable of these names is a
# FORTRAN-style one).
ENUMERATORS = set('''
CHI ESA EUA CSA CUA CAB CAC CBC
'''.split())

# Folders checked, and the dialogue's call points in them: files that fill or
# read the dialogue's own records and call its routines by their names.
CHECKED = ('core', 'batch', 'r', 'cli')
DIALOGUE_CALL_POINTS = {
    'cli/bridge/dialogue_report_writer.cpp',
    'cli/convert/convert.cpp',
    'cli/command/main.cpp',
}

ENUM_BODY = re.compile(r'\benum\s+(?:class\s+|struct\s+)?\w*\s*(?::\s*[\w:]+\s*)?\{[^{}]*\}')


def constant(name, enumerator=False):
    parts = name.split('_')
    return (name in CONSTANTS or (enumerator and name in ENUMERATORS)
            or (len(parts) > 1 and all(len(p) >= 2 for p in parts)))


def identifiers(folder):
    """(path, line, name, enumerator) of every upper-case identifier of the
    C++ under folder; enumerator: declared in an enum's braces or named after
    `::`."""
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(('.cpp', '.hpp', '.h')):
                continue
            path = os.path.join(root, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            enums = [m.span() for m in ENUM_BODY.finditer(text)]
            for m in TOKEN.finditer(text):
                if UPPER.fullmatch(m.group(0)):
                    enumerator = (text[:m.start()].rstrip().endswith('::')
                                  or any(a < m.start() < b for a, b in enums))
                    yield path, text.count('\n', 0, m.start()) + 1, m.group(0), enumerator


def main():
    root = sys.argv[1]
    if '--count' in sys.argv:
        for folder in sys.argv[sys.argv.index('--count') + 1:]:
            found = [(os.path.relpath(p, root).replace(os.sep, '/'), n)
                     for p, _, n, e in identifiers(os.path.join(root, folder)) if not constant(n, e)]
            at_calls = sum(1 for p, _ in found if p in DIALOGUE_CALL_POINTS)
            print(f'{folder}: {len(found)} uses of {len({n for _, n in found})} names'
                  + (f' ({at_calls} of them at the dialogue\'s call points)' if at_calls else ''))
        return 0
    faults = []
    for folder in CHECKED:
        for path, line, name, enumerator in identifiers(os.path.join(root, folder)):
            relative = os.path.relpath(path, root).replace(os.sep, '/')
            if relative in DIALOGUE_CALL_POINTS or constant(name, enumerator):
                continue
            faults.append(f'{relative}:{line}: {name}: an upper-case name; give it a plain C++ '
                          'name (or, for a genuine constant or a system name, add it to '
                          'CONSTANTS in tests/naming/check_upper_case.py)')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
