/*
 * Keeps the vocabulary of a job file as one constant table, a row per dotted key with its type,
 * accepted words, limits, default and description, and answers questions about it. A path given by
 * the caller first loses any [[focal]] index in key_path; find_key then scans the rows for an
 * exact match, and key_spec does the same but throws on a miss. For a path that has no row,
 * nearest_key proposes one, comparing paths by the pieces that last_part and parent_part cut out.
 * Two more functions word what a key accepts, by its type or by its list of words. Nothing here
 * changes after compilation, so the calls need no order.
 */
#include "job/keys.hpp"

#include <stdexcept>
#include <vector>

#include "common/abilities.hpp"
#include "common/model.hpp"
#include "common/nearest.hpp"
#include "common/quoted.hpp"
#include "job/bounds.hpp"
#include "linking/settings.hpp"

namespace torvex::job {
namespace {

// The text that expected() returns for Type::Parameters spells these three words out again, so a
// change here has to be made there as well.
constexpr const char* PARAMETER_WORDS[] = {"1PL", "2PL", "3PL"};
// The words come from the model constants themselves, so renaming a metric there carries over to
// what is listed here. The description of model.metric in KEYS does not follow: it writes both
// names and their D values (1.0 and 1.703) by hand.
constexpr const char* METRIC_WORDS[] = {LOGISTIC.name, NORMAL.name};

using linking::ADJUSTMENT_WORDS;
using linking::METHOD_WORDS;
using linking::RULE_WORDS;
using linking::STATISTIC_WORDS;
using linking::WEIGHT_WORDS;

// None of the three is a default. Job::match stays empty when the key is left out, which stands
// for pairing by the labels found, so an empty match must not be taken for one of these words.
constexpr const char* MATCH_WORDS[] = {"label", "position", "common"};
// Job keeps this choice as the flag zero_covariances, false for "given" and true for "zero". A
// third word would need more than a bool there.
constexpr const char* COVARIANCE_WORDS[] = {"given", "zero"};
// model.family: the polytomous rows of the model table, by their names.
constexpr const char* FAMILY_WORDS[] = {"GRM", "GPCM", "PCM"};
// The tab is spelled as a word, while GroupFile::delimiter is a single char. The word therefore
// has to be translated; taking its first character would separate fields at the letter t.
constexpr const char* DELIMITER_WORDS[] = {",", ";", "tab"};
// The list admits either mark on its own. That the comma goes with delimiter = ";" is a rule
// between two keys, which a row of KEYS states only in its description; with the default delimiter
// a decimal comma would also end the field.
constexpr const char* DECIMAL_WORDS[] = {".", ","};
// Outputs::chart holds the chosen word itself, not an enumerator, so renaming a word here also
// means changing that member's initial value, "flagging", and whatever compares against it.
constexpr const char* CHART_WORDS[] = {"flagging", "ncdif"};
// GroupFile::encoding stores the word as text and starts as "utf-8", the same default that the
// reference.encoding and focal.encoding rows show.
constexpr const char* ENCODING_WORDS[] = {"utf-8", "utf-16", "latin-1"};
// Both words name a centre for the draws of replication, and neither changes the number of draws
// or the seed. The default in the replication.null row is the first word.
constexpr const char* NULL_WORDS[] = {"oshima", "cervantes"};
// The choice changes the value of the test statistic and not just how it is shown, so the default
// in the lord.parameters row cannot be switched without changing the results of jobs that leave
// the key out.
constexpr const char* LORD_PARAMETER_WORDS[] = {"difficulty", "intercept"};
// In the order of PurifyScope's enumerators, Joint then Group, so a word's position equals the
// enumerator's value. Keep the two orders the same when adding a scope.
constexpr const char* GROUP_PURIFY_WORDS[] = {"joint", "group"};
// Stored as the flag Job::adjust_over_groups: "items" is false, the default, and
// "items-and-groups" is true. It concerns the pairwise p-values; those of the joint tests are
// adjusted over the items under either word.
constexpr const char* GROUP_ADJUST_WORDS[] = {"items", "items-and-groups"};
// In the order of CalibrationCovariance's enumerators: Observed is 0, CrossProduct 1 and None 2,
// matching the positions of the words. The default, "observed", agrees with the initial value in
// CalibrationJob.
constexpr const char* CALIBRATION_COVARIANCE_WORDS[] = {"observed", "cross-product", "none"};

// The linking methods, and "concurrent": both groups calibrated in one
// model from their responses, on one scale without linking.
constexpr const char* LINKING_METHOD_WORDS[] = {"given", "mean-mean", "mean-sigma", "haebara",
                                                "stocking-lord", "concurrent"};
// Stops the build when a linking method is added to or removed from METHOD_WORDS without the same
// change above; the one extra word is "concurrent". Only the counts are compared, so a renamed
// word or a different order passes unnoticed and has to be checked by eye.
static_assert(std::size(LINKING_METHOD_WORDS) == std::size(METHOD_WORDS) + 1);

// An empty span marks a key whose value is not chosen from a list, such as a path or a number.
// listed_words gives an empty text for such a key.
constexpr std::span<const char* const> NO_WORDS;
// An empty optional means that the row sets no least value, which differs from a least value of 0.
// The skip keys use ANY because counts below 0 have a meaning for record formats, while
// replication.seed uses 0 to rule negative seeds out.
constexpr std::optional<std::int64_t> ANY;

// The whole vocabulary of a job file.
constexpr KeySpec KEYS[] = {
    {"title", Type::Text, NO_WORDS, ANY, "", "\"\"", "the title of the report"},
    {"match", Type::Text, MATCH_WORDS, ANY, "", "",
     "how table items are paired: by \"label\", by \"position\", or only the \"common\" "
     "labels; when left out, by label when both tables have labels and by position when "
     "neither has"},
    {"model", Type::Table, NO_WORDS, ANY, "", "", "the model of both groups' parameters"},
    {"model.parameters", Type::Parameters, PARAMETER_WORDS, ANY, "", "",
     "the number of parameters of the model, 1, 2 or 3"},
    {"model.fixed_c", Type::Flag, NO_WORDS, ANY, "", "false",
     "the three-parameter model's c common to both groups"},
    {"model.metric", Type::Text, METRIC_WORDS, ANY, "", "",
     "\"logistic\" (D = 1.0) or \"normal\" (D = 1.703), or d itself"},
    {"model.d", Type::Number, NO_WORDS, ANY, "", "", "the scaling constant D, instead of a metric"},
    {"model.matrices", Type::Flag, NO_WORDS, ANY, "", "false",
     "the files carry variances and covariances"},
    {"model.covariances", Type::Text, COVARIANCE_WORDS, ANY, "", "\"given\"",
     "with matrices, whether tables give the covariances or they are taken as \"zero\" "
     "(tables with standard errors only)"},
    {"model.family", Type::Text, FAMILY_WORDS, ANY, "", "",
     "the model of every item of tables without a per-item model column: the graded "
     "response (\"GRM\"), generalized partial credit (\"GPCM\") or partial credit "
     "(\"PCM\") model; model.parameters may then be left out (it names the model of "
     "dichotomous items beside them)"},
    {"model.items", Type::Whole, NO_WORDS, 1, "items", "",
     "the number of items, which files read under a record format need", MAX_ITEMS},
    {"reference", Type::Table, NO_WORDS, ANY, "", "", "group 1's parameter file"},
    {"reference.file", Type::Text, NO_WORDS, ANY, "", "",
     "the reference group's (group 1's) parameter file"},
    {"reference.format", Type::Text, NO_WORDS, ANY, "", "",
     "how the reference group's (group 1's) file is laid out: a record format such as "
     "\"(2F10.4)\", or \"csv\" or \"table\""},
    {"reference.skip", Type::Whole, NO_WORDS, ANY, "lines", "0",
     "records (tables: lines) before the items (the header row); below 0, for a record "
     "format only, no records skipped and the report showing the count"},
    {"reference.delimiter", Type::Text, DELIMITER_WORDS, ANY, "", "\",\"",
     "a CSV table's field separator: \",\", \";\" or \"tab\""},
    {"reference.decimal", Type::Text, DECIMAL_WORDS, ANY, "", "\".\"",
     "a table's decimal mark: \".\", or \",\" with delimiter = \";\""},
    {"reference.encoding", Type::Text, ENCODING_WORDS, ANY, "", "\"utf-8\"",
     "a table's text encoding: \"utf-8\", \"utf-16\" or \"latin-1\""},
    {"reference.responses", Type::Text, NO_WORDS, ANY, "", "",
     "instead of file, the reference group's (group 1's) response file, calibrated by the run: "
     "a CSV (format = \"csv\", the default) or whitespace table (\"table\") of persons by "
     "items, 0 (wrong), 1 (right) or missing, with the items' labels in its header row"},
    {"reference.id", Type::Text, NO_WORDS, ANY, "", "",
     "with responses, the header name of the column of person ids (R's row names are taken "
     "as ids without it)"},
    {"reference.weight", Type::Text, NO_WORDS, ANY, "", "",
     "with responses, the header name of the column of each person's weight (at least 0)"},
    {"reference.count", Type::Text, NO_WORDS, ANY, "", "",
     "with responses, the header name of the column of each response pattern's count of "
     "persons (a whole number of at least 0)"},
    {"reference.missing", Type::Text, NO_WORDS, ANY, "", "",
     "with responses, a code read as a missing response (such as \"9\"), besides \"NA\", "
     "\".\" and an empty cell"},
    {"reference.covariance", Type::Text, NO_WORDS, ANY, "", "",
     "with matrices, a CSV file of the group's full covariance matrix (rows and columns "
     "named such as \"Dffclt.I31\", or \"a1.I31\" and \"d.I31\" in slope-intercept form), "
     "instead of the table's variance columns"},
    {"focal", Type::Table, NO_WORDS, ANY, "", "",
     "group 2's parameter file; or an array of [[focal]] tables, one for each of several "
     "focal groups, each with a name and the keys of [focal]"},
    {"focal.name", Type::Text, NO_WORDS, ANY, "", "",
     "in a [[focal]] table, the group's name, which the outputs' group column shows; "
     "unique among the focal groups"},
    {"focal.file", Type::Text, NO_WORDS, ANY, "", "",
     "the focal group's (group 2's) parameter file"},
    {"focal.format", Type::Text, NO_WORDS, ANY, "", "",
     "how the focal group's (group 2's) file is laid out: a record format such as "
     "\"(2F10.4)\", or \"csv\" or \"table\""},
    {"focal.skip", Type::Whole, NO_WORDS, ANY, "lines", "0",
     "records (tables: lines) before the items (the header row); below 0, for a record "
     "format only, no records skipped and the report showing the count"},
    {"focal.delimiter", Type::Text, DELIMITER_WORDS, ANY, "", "\",\"",
     "a CSV table's field separator: \",\", \";\" or \"tab\""},
    {"focal.decimal", Type::Text, DECIMAL_WORDS, ANY, "", "\".\"",
     "a table's decimal mark: \".\", or \",\" with delimiter = \";\""},
    {"focal.encoding", Type::Text, ENCODING_WORDS, ANY, "", "\"utf-8\"",
     "a table's text encoding: \"utf-8\", \"utf-16\" or \"latin-1\""},
    {"focal.responses", Type::Text, NO_WORDS, ANY, "", "",
     "instead of file, the focal group's (group 2's) response file, calibrated by the run: "
     "a CSV (format = \"csv\", the default) or whitespace table (\"table\") of persons by "
     "items, 0 (wrong), 1 (right) or missing, with the items' labels in its header row"},
    {"focal.id", Type::Text, NO_WORDS, ANY, "", "",
     "with responses, the header name of the column of person ids (R's row names are taken "
     "as ids without it)"},
    {"focal.weight", Type::Text, NO_WORDS, ANY, "", "",
     "with responses, the header name of the column of each person's weight (at least 0)"},
    {"focal.count", Type::Text, NO_WORDS, ANY, "", "",
     "with responses, the header name of the column of each response pattern's count of "
     "persons (a whole number of at least 0)"},
    {"focal.missing", Type::Text, NO_WORDS, ANY, "", "",
     "with responses, a code read as a missing response (such as \"9\"), besides \"NA\", "
     "\".\" and an empty cell"},
    {"focal.covariance", Type::Text, NO_WORDS, ANY, "", "",
     "with matrices, a CSV file of the group's full covariance matrix (rows and columns "
     "named such as \"Dffclt.I31\", or \"a1.I31\" and \"d.I31\" in slope-intercept form), "
     "instead of the table's variance columns"},
    {"lord", Type::Table, NO_WORDS, ANY, "", "", "the Wald tests of the item parameters"},
    {"lord.parameters", Type::Text, LORD_PARAMETER_WORDS, ANY, "", "\"difficulty\"",
     "what Lord's chi-square and the joint Wald tests compare: a, b and c as the files give "
     "them (\"difficulty\"), or the slope-intercept form, slope D*a, intercept -D*a*b and "
     "logit(c) (\"intercept\"); the statistic depends on the choice"},
    {"groups", Type::Table, NO_WORDS, ANY, "", "",
     "a job of several [[focal]] groups: how purification and the adjustment of p-values "
     "treat them"},
    {"groups.column", Type::Text, NO_WORDS, ANY, "", "",
     "one long table of several groups: the column of the [reference] table (or response "
     "file) that names each row's group, instead of a file per group; the focal groups are "
     "its values other than groups.reference, in the order of their first rows"},
    {"groups.reference", Type::Text, NO_WORDS, ANY, "", "",
     "with groups.column, the value of the reference group's rows"},
    {"groups.purify", Type::Text, GROUP_PURIFY_WORDS, ANY, "", "\"joint\"",
     "with purification, an item flagged by the joint test leaves the anchors of every "
     "group (\"joint\"), or each group is purified on its own as its two-group run "
     "(\"group\")"},
    {"groups.adjust", Type::Text, GROUP_ADJUST_WORDS, ANY, "", "\"items\"",
     "the adjustment of the pairwise p-values over the items of each group (\"items\") or "
     "over every item and group together (\"items-and-groups\"); the joint tests' over "
     "the items"},
    {"calibration", Type::Table, NO_WORDS, ANY, "", "",
     "how groups given by responses are calibrated (marginal maximum likelihood, the model "
     "of [model])"},
    {"calibration.points", Type::Whole, NO_WORDS, 2, "points", "61",
     "the number of Gauss-Hermite points of each group's standard normal ability",
     MAX_CALIBRATION_POINTS},
    {"calibration.max_cycles", Type::Whole, NO_WORDS, 1, "cycles", "500",
     "at most this many EM cycles"},
    {"calibration.parameter_tolerance", Type::Number, NO_WORDS, ANY, "", "0.0001",
     "converged when no a, b or c changes by more in one cycle (and the log-likelihood by no "
     "more than loglik_tolerance)"},
    {"calibration.loglik_tolerance", Type::Number, NO_WORDS, ANY, "", "0.0001",
     "converged when the log-likelihood changes by no more in one cycle (and no parameter by "
     "more than parameter_tolerance)"},
    {"calibration.categories", Type::Whole, NO_WORDS, 2, "categories", "",
     "with model.family, the number of categories of every item of the response files: m + 1 "
     "for scores 0..m (2 to 20)",
     20},
    {"calibration.models", Type::Text, NO_WORDS, ANY, "", "",
     "a CSV table of the response files' items scored 0..m (a mixed-format test): columns "
     "item, model (GRM, GPCM, PCM, or the job's dichotomous model) and categories; items it "
     "does not list take model.family with calibration.categories, else model.parameters"},
    {"calibration.fixed_c", Type::Number, NO_WORDS, ANY, "", "0.2",
     "with model.fixed_c = true, the lower asymptote every item is given, in [0, 1)"},
    {"calibration.covariance", Type::Text, CALIBRATION_COVARIANCE_WORDS, ANY, "",
     "\"observed\"",
     "the covariance matrix of the estimates: the inverse of the \"observed\" information, "
     "of its \"cross-product\" form, or \"none\" (no standard errors; model.matrices = "
     "false then)"},
    {"calibration.prior_c", Type::Table, NO_WORDS, ANY, "", "",
     "the beta prior on each item's lower asymptote c (three parameters, c free)"},
    {"calibration.prior_c.enabled", Type::Flag, NO_WORDS, ANY, "", "true",
     "the prior on c applied"},
    {"calibration.prior_c.shape", Type::Pair, NO_WORDS, ANY, "", "[5.0, 17.0]",
     "its alpha and beta, each at least 1 (mode (alpha - 1)/(alpha + beta - 2))"},
    {"calibration.prior_log_a", Type::Table, NO_WORDS, ANY, "", "",
     "a normal prior on each item's log a"},
    {"calibration.prior_log_a.enabled", Type::Flag, NO_WORDS, ANY, "", "false",
     "the prior on log a applied"},
    {"calibration.prior_log_a.normal", Type::Pair, NO_WORDS, ANY, "", "[0.0, 0.5]",
     "its mean and standard deviation (above 0)"},
    {"calibration.prior_b", Type::Table, NO_WORDS, ANY, "", "",
     "a normal prior on each item's b"},
    {"calibration.prior_b.enabled", Type::Flag, NO_WORDS, ANY, "", "false",
     "the prior on b applied"},
    {"calibration.prior_b.normal", Type::Pair, NO_WORDS, ANY, "", "[0.0, 2.0]",
     "its mean and standard deviation (above 0)"},
    {"equating", Type::Table, NO_WORDS, ANY, "", "", "the given equating constants"},
    {"equating.a", Type::Number, NO_WORDS, ANY, "", "1.0", "the slope A: a/A"},
    {"equating.k", Type::Number, NO_WORDS, ANY, "", "0.0", "the intercept K: A*b + K"},
    {"interval", Type::Table, NO_WORDS, ANY, "", "", "the closed ability interval"},
    {"interval.theta", Type::Pair, NO_WORDS, ANY, "", "[-4.0, 4.0]",
     "the ends THETA1 and THETA2 of the interval"},
    {"outputs", Type::Table, NO_WORDS, ANY, "", "", "the files written, at least one"},
    {"outputs.report", Type::Text, NO_WORDS, ANY, "", "", "the dialogue's fixed-width report"},
    {"outputs.csv", Type::Text, NO_WORDS, ANY, "", "", "one CSV row per item"},
    {"outputs.json", Type::Text, NO_WORDS, ANY, "", "", "the whole run as JSON"},
    {"outputs.html", Type::Text, NO_WORDS, ANY, "", "", "the HTML page with the item plots"},
    {"outputs.pdf", Type::Text, NO_WORDS, ANY, "", "",
     "the HTML page printed to PDF by headless Chromium (chromium on PATH, or the program "
     "that TORVEX_CHROMIUM names; the job is refused without it), within 120 s or the seconds "
     "TORVEX_PDF_SECONDS gives"},
    {"outputs.calibration", Type::Text, NO_WORDS, ANY, "", "",
     "for groups given by responses, the start of the calibration's files: PREFIX_GROUP_"
     "parameters.csv (a parameter table) and PREFIX_GROUP_covariance.csv (its covariance "
     "file), which a later job reads as file and covariance"},
    {"outputs.chart", Type::Text, CHART_WORDS, ANY, "", "\"flagging\"",
     "the HTML page's chart of every item: the statistic that flags (\"flagging\") or "
     "\"ncdif\""},
    {"linking", Type::Table, NO_WORDS, ANY, "", "", "A and K linked from anchor items"},
    {"linking.method", Type::Text, LINKING_METHOD_WORDS, ANY, "", "\"given\"",
     "how A and K are obtained: \"given\" in [equating], or linked from the anchors by the "
     "mean-mean, mean-sigma, Haebara or Stocking-Lord method; or \"concurrent\": both groups, "
     "given by responses, calibrated in one model with the anchors constrained equal (A = 1, "
     "K = 0), and the likelihood-ratio test of each item"},
    {"linking.anchors", Type::Anchors, NO_WORDS, ANY, "", "",
     "labels or item numbers of the anchor items; all items when left out"},
    {"linking.adjust", Type::Text, ADJUSTMENT_WORDS, ANY, "", "\"none\"",
     "the adjustment of the outputs' p-values for many items"},
    {"linking.alpha", Type::Number, NO_WORDS, ANY, "", "0.05",
     "the level of the outputs' flags (an adjusted p-value below it); when left out, "
     "linking.purify.alpha if the job gives it, else 0.05"},
    {"linking.criterion", Type::Table, NO_WORDS, ANY, "", "",
     "the criterion of \"haebara\" and \"stocking-lord\""},
    {"linking.criterion.quadrature", Type::Text, RULE_WORDS, ANY, "", "\"grid\"",
     "the ability points: equally spaced over the range (\"grid\"), or the Gauss-Hermite "
     "rule for a standard normal ability, which takes no range and no weights"},
    {"linking.criterion.points", Type::Whole, NO_WORDS, ANY, "points", "40",
     "the number of ability points"},
    {"linking.criterion.range", Type::Pair, NO_WORDS, ANY, "", "[-4.0, 4.0]",
     "the range of the grid's ability points"},
    {"linking.criterion.weights", Type::Text, WEIGHT_WORDS, ANY, "", "\"equal\"",
     "the weight of each grid point: equal, or the standard normal density"},
    {"linking.criterion.symmetric", Type::Flag, NO_WORDS, ANY, "", "false",
     "the criterion added on the focal scale as well"},
    {"linking.purify", Type::Table, NO_WORDS, ANY, "", "",
     "purification of the anchor set"},
    {"linking.purify.enabled", Type::Flag, NO_WORDS, ANY, "", "false",
     "relink without the items flagged for DIF"},
    {"linking.purify.statistic", Type::Text, STATISTIC_WORDS, ANY, "", "",
     "what flags an item (the *-linked tests carry the linking error of each round's A and K); "
     "\"chi-square\" with matrices when left out"},
    {"linking.purify.alpha", Type::Number, NO_WORDS, ANY, "", "0.05",
     "the level below which purification's p-values (adjusted by linking.purify.adjust) flag "
     "an item"},
    {"linking.purify.adjust", Type::Text, ADJUSTMENT_WORDS, ANY, "", "\"none\"",
     "the adjustment of the p-values purification compares with its alpha"},
    {"linking.purify.threshold", Type::Number, NO_WORDS, ANY, "", "",
     "the area above which \"cua\" or \"eua\" flags"},
    {"linking.purify.max_rounds", Type::Whole, NO_WORDS, ANY, "rounds", "10",
     "at most this many rounds"},
    {"dfit", Type::Table, NO_WORDS, ANY, "", "",
     "the focal group's ability distribution of NCDIF, CDIF, DTF and the expected "
     "differences"},
    {"dfit.ability", Type::Text, ABILITY_SOURCE_WORDS, ANY, "", "\"normal\"",
     "a \"normal\" distribution given on the focal scale, or the focal examinees' ability "
     "estimates from a \"file\""},
    {"dfit.mean", Type::Number, NO_WORDS, ANY, "", "0.0",
     "the normal distribution's mean on the focal scale (A*mean + K on the reference scale)"},
    {"dfit.sd", Type::Number, NO_WORDS, ANY, "", "1.0",
     "the normal distribution's standard deviation on the focal scale (A*sd on the reference "
     "scale), above 0"},
    {"dfit.points", Type::Whole, NO_WORDS, 1, "points", "121",
     "the number of Gauss-Hermite points of the normal distribution", MAX_DFIT_POINTS},
    {"dfit.file", Type::Text, NO_WORDS, ANY, "", "",
     "with ability = \"file\", a CSV or whitespace table of the focal examinees' ability "
     "estimates with a header row"},
    {"dfit.column", Type::Text, NO_WORDS, ANY, "", "\"theta\"",
     "the header name of the estimates' column of dfit.file"},
    {"dfit.scale", Type::Text, ABILITY_SCALE_WORDS, ANY, "", "\"focal\"",
     "the scale of dfit.file's estimates: \"focal\" (carried by A*theta + K) or "
     "\"reference\""},
    {"replication", Type::Table, NO_WORDS, ANY, "", "",
     "item parameter replication: each index's p-value and cutoff from draws of both groups' "
     "parameters under no DIF (with model.matrices only)"},
    {"replication.draws", Type::Whole, NO_WORDS, 1, "draws", "1000",
     "the number of draws of each item", 1000000},
    {"replication.seed", Type::Whole, NO_WORDS, 0, "", "1",
     "the seed of the random numbers; the same seed gives the same draws"},
    {"replication.null", Type::Text, NULL_WORDS, ANY, "", "\"oshima\"",
     "the centre of both groups' draws: the reference estimates (\"oshima\") or the focal "
     "estimates on the reference scale (\"cervantes\")"},
    {"replication.relink", Type::Flag, NO_WORDS, ANY, "", "false",
     "with A and K linked from anchors, link them again in every draw from the anchors' "
     "drawn parameters, so that the linking error enters the null distribution"},
};

}  // namespace

// The span views the constant table, so it stays valid for the whole program and keeps the order
// of the rows. Defaults are held there as text, and many of them stand again as member
// initialisers in job.hpp, for example "61" and CalibrationJob::points = 61; change both together.
std::span<const KeySpec> job_keys() { return KEYS; }

// Turns a path as a user's job has it into the form used by KEYS, where one set of focal rows
// serves every [[focal]] table. The number is dropped without being checked against the count of
// groups, so a caller that needs the group must read it from the original path.
std::string key_path(std::string_view path) {
    // "focal[2].file" is the key "focal.file" of the second [[focal]] table.
    if (path.starts_with("focal[")) {
        // The prefix "focal[" is 6 characters long, so the number begins at position 6. In
        // "focal[2].file" the bracket closes at 7, the number is the one character between, and
        // the rest from 8 on is ".file", giving "focal.file". A bare "focal[2]" leaves an empty
        // rest and gives "focal".
        const std::size_t close = path.find(']');
        // Demands a closing bracket with at least one character before it, all of them digits.
        // "focal[]" closes at 6 and "focal[x].file" holds a letter, so both fall through unchanged
        // and then match no row.
        if (close != std::string_view::npos && close > 6 &&
            path.substr(6, close - 6).find_first_not_of("0123456789") == std::string_view::npos)
            return "focal" + std::string(path.substr(close + 1));
    }
    // The result is a string of its own, not a view, because the indexed case above joins two
    // pieces that are not adjacent in the argument.
    return std::string(path);
}

// Looks a path up with or without a [[focal]] index and returns null when no row has it, which
// suits paths typed by a user. The match is exact, including upper and lower case.
const KeySpec* find_key(std::string_view path) {
    const std::string plain = key_path(path);
    // The loop variable has to be a reference: the address returned below must be that of the row
    // in KEYS, which outlives the call, and not that of a copy that ends with the loop.
    for (const KeySpec& key : KEYS) {
        if (key.path == plain) return &key;
    }
    return nullptr;
}

// For paths that the program itself names, where a miss means that the code and the table
// disagree. Paths from a job file or the command line belong in find_key, whose null can be
// reported as an ordinary fault.
const KeySpec& key_spec(std::string_view path) {
    const KeySpec* key = find_key(path);
    // The message gives the path as it was passed in, with its index if it had one, so that the
    // call at fault can be found.
    if (key == nullptr) throw std::logic_error("no job key " + std::string(path));
    return *key;
}

// "linking.purify.alpha" gives "alpha", and a path without a dot, such as "title", is returned
// whole. The result is a view into the argument's characters and must not outlive them.
std::string_view last_part(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

// "linking.purify.alpha" gives "linking.purify". A path without a dot gives an empty view, so all
// top-level keys count as members of one nameless table, which lets nearest_key compare a misspelt
// table name with the others. As in last_part, the view is tied to the argument.
std::string_view parent_part(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : path.substr(0, dot);
}

// Meant for a path that find_key did not find. A known one can come back as another key:
// "linking.purify.alpha" gives "linking.alpha", the first row ending in "alpha". The suggestion
// carries no [[focal]] index, since it is taken from the table.
std::string nearest_key(std::string_view dotted) {
    // This string must stay a named local: path, name and table are all views into its characters,
    // and a temporary would leave them dangling.
    const std::string plain = key_path(dotted);
    const std::string_view path = plain;
    const std::string_view name = last_part(path);
    const std::string_view table = parent_part(path);
    std::vector<std::string> same_table;
    for (const KeySpec& key : KEYS) {
        // A right name in the wrong table beats any similar spelling, and the first such row wins:
        // "model.points" gives "calibration.points", although linking.criterion and dfit have
        // points too.
        if (last_part(key.path) == name) return std::string(key.path);
        // Candidates are only gathered here, because a later row may still match the name exactly.
        // For "focal[2].fil" no row ends in "fil", so the keys directly under focal become the
        // candidates.
        if (parent_part(key.path) == table) same_table.emplace_back(key.path);
    }
    // Whole paths are compared, but the candidates share the table of the path, so the spellings
    // differ only in the last part. The list is empty when no key belongs to that table, as with a
    // misspelt table name in front of an unknown key.
    return nearest_name(path, same_table);
}

// Words the kind of value a type takes, for messages to the user. The switch has no default label,
// so a compiler that warns about unhandled enumerators can point here when Type grows.
const char* expected(Type type) {
    switch (type) {
        case Type::Table: return "a table";
        case Type::Text: return "a text in quotes";
        case Type::Whole: return "a whole number";
        case Type::Number: return "a number";
        case Type::Flag: return "true or false";
        case Type::Pair: return "two numbers in brackets, such as [-4, 4]";
        case Type::Anchors: return "an array of item labels (texts) and item numbers";
        case Type::Parameters: return "1, 2 or 3 (or \"1PL\", \"2PL\", \"3PL\")";
    }
    // Reached only by a value that has no case above; it keeps the function from ending without a
    // return value.
    return "";
}

// Joins the accepted words as a sentence would: the words of match become label, position or
// common, each one quoted. A key without a list gives an empty text, so a caller should check for
// that before building a phrase around it.
std::string listed_words(const KeySpec& key) {
    std::string list;
    for (std::size_t i = 0; i < key.words.size(); ++i) {
        // The separator goes before each word except the first, and it is "or" when the word is
        // the last. Two words are thus joined by "or" alone, and a single word gets no separator.
        if (i > 0) list += i + 1 == key.words.size() ? " or " : ", ";
        // The quotes matter for lists such as DELIMITER_WORDS, where a word is itself a comma and
        // would otherwise blend into the separators.
        list += in_quotes(key.words[i]);
    }
    return list;
}

}  // namespace torvex::job
