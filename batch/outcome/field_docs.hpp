// What each field of the CSV and JSON outputs holds, for the outputs'
// reference page (docs/outputs.md).  The names come from the writers and
// from fields.hpp; this table gives their meaning only.  The page's
// generator looks every column and key a writer emits up here and refuses
// one without a meaning, and a meaning no writer uses.
//
// A statistic's fields are described by two parts: the statistic's own
// meaning (STATISTIC_DOCS, by its name in the outputs) and the meaning of
// the field within it (VALUE_DOCS, by its JSON key), in which "{}" stands
// for the statistic's title.  Replication's fields likewise (REPLICATION_DOCS), and a
// group's parameters by parameter name (PARAMETER_DOCS).
#pragma once

#include <string_view>

namespace torvex::outcome {

// One entry of a documentation table. It is a plain aggregate of two views, and the tables fill it
// from string literals, which live as long as the program, so no entry owns or copies text. If an
// entry's second string is forgotten it still compiles, with an empty meaning, and a missing comma
// between the two strings joins them into one long name. A long meaning is split over several
// literals that the compiler joins without adding anything, so the space between two words has to
// stand inside one of them.
struct FieldDoc {
    // What this must match depends on the table: a JSON key within a statistic in VALUE_DOCS and
    // within a replicated index in REPLICATION_DOCS, a column heading in CSV_DOCS, a suffix in
    // JOINT_VALUE_DOCS and a path in JSON_DOCS and GROUPS_JSON_DOCS. In a path a star stands for
    // the part that varies. Some paths are spelled out because one key has two meanings: a
    // calibration's status can be converged, an item's can be estimated. The path
    // calibration.reference.item_fit.persons ends like both *.persons and *.item_fit.persons,
    // whose meanings differ, so the longer entry is the one that describes it.
    std::string_view name;
    // Carries the {} mark only in VALUE_DOCS, REPLICATION_DOCS and JOINT_VALUE_DOCS, whose entries
    // are shared by several statistics, indices or tests. In the other tables the text is complete
    // as it stands, and a {} added there would have no title to stand for.
    std::string_view doc;
};

// Each statistic, by statistic_name: its short title and its meaning.
struct StatisticDoc {
    // For a single statistic this is the key that item() in the JSON writer takes from
    // statistic_name; for a joint test it is the key that write_groups_json spells out. Renaming
    // one side without the other leaves a key without its meaning.
    std::string_view name;
    // Takes the place of {} inside a sentence, so it has to read as a noun in the middle of one.
    // The title ESA with the linking error and the p entry of VALUE_DOCS give: the p-value of the
    // test of ESA with the linking error. Titles that need an article carry it themselves, as the
    // signed difference does.
    std::string_view title;
    // Describes the statistic as a whole and stands by itself; unlike the field texts it has no {}
    // to fill, so it names the statistic in its own words.
    std::string_view doc;
};
// Mind the signs when editing these texts. The areas take reference minus focal and the DFIT
// differences focal minus reference, so an item that is uniformly harder for the focal group has a
// positive ESA and a negative signed_difference; its ETS delta is negative too. For the ESA
// formula, c = 0.2, A = 1, K = 0, b_F = 0.5 and b_R = 0 give 0.8 * 0.5 = 0.4. The linked entries
// describe the same quantities tested with a larger source of error, and so have names of their
// own. The array takes its length from the list, so no count needs changing when an entry is
// added.
inline constexpr StatisticDoc STATISTIC_DOCS[] = {
    {"chi", "Lord's chi-square",
     "Lord's chi-square: the differences of the item's parameters (reference minus equated "
     "focal) weighed by the inverse of the sum of both groups' covariance matrices; degrees of "
     "freedom 1 (1PL), 2 (2PL, 3PL with fixed c) or 3 (3PL)"},
    {"esa", "ESA",
     "ESA, the exact signed area: the integral of P_R - P_F over the whole ability scale, "
     "(1 - c)(A*b_F + K - b_R) (Raju 1988)"},
    {"eua", "EUA",
     "EUA, the exact unsigned area: the integral of |P_R - P_F| over the whole ability scale "
     "(Raju 1988)"},
    {"h", "H",
     "H: the signed quantity whose magnitude is the unsigned area without lower asymptote, "
     "EUA = (1 - c)|H|; defined for unequal discriminations (Raju 1990)"},
    {"csa", "CSA",
     "CSA, the closed-interval signed area: the integral of P_R - P_F over interval.theta"},
    {"cua", "CUA",
     "CUA, the closed-interval unsigned area: the integral of |P_R - P_F| over interval.theta"},
    {"chi_linked", "Lord's chi-square with the linking error",
     "Lord's chi-square with the sampling error of the linked A and K in the equated focal "
     "parameters' covariance"},
    {"esa_linked", "ESA with the linking error",
     "the test of ESA with the sampling error of the linked A and K"},
    {"h_linked", "H with the linking error",
     "the test of H with the sampling error of the linked A and K"},
    {"ncdif", "NCDIF",
     "NCDIF = E_F[d(theta)^2], d = P_F - P_R, over the focal ability distribution ([dfit]; Raju, "
     "van der Linden and Fleer 1995)"},
    {"cdif", "CDIF",
     "CDIF = E_F[d_i(theta) sum_j d_j(theta)], the item's share of DTF"},
    {"signed_difference", "the signed difference",
     "E_F[P_F - P_R], the mean signed difference of the curves over the focal ability "
     "distribution"},
    {"unsigned_difference", "the unsigned difference",
     "E_F|P_F - P_R|, the mean unsigned difference of the curves over the focal ability "
     "distribution"},
    {"ets", "the ETS delta",
     "the ETS delta of a one-parameter run, -2.35 D (b_F + K - b_R), and its class"},
};

// A field of a statistic, by its JSON key; {} stands for the statistic's
// title, and the field "value" is the statistic itself.
inline constexpr FieldDoc VALUE_DOCS[] = {
    {"value", "{}"},
    {"variance", "the sampling variance of {}"},
    {"z", "the Z test of {}: the statistic over its standard error"},
    {"expected",
     "E({}) as the dialogue's report gives it, sqrt((1 - c)(2/pi)V): 1/sqrt(1 - c) times the "
     "mean under a fixed c, the mean when c = 0"},
    {"mean", "the mean {} would have under no DIF, (1 - c)sqrt((2/pi)V) (half-normal)"},
    {"delta", "{}: -2.35 D (b_F + K - b_R)"},
    {"class", "the class of {}: A when |delta| < 1, C when |delta| >= 1.5, else B"},
    {"p", "the p-value of the test of {}"},
    {"p_adjusted", "the p-value of {} adjusted for many items (linking.adjust)"},
    {"flagged", "whether the adjusted p-value of {} is below the run's alpha (CSV: 1 or 0)"},
    {"status", "computed, or why {} has no value for the item"},
};

// A replicated index's fields, by their JSON key; {} stands for the index.
inline constexpr FieldDoc REPLICATION_DOCS[] = {
    {"p", "the replication p-value of {}: (1 + draws at least as extreme) / (1 + draws)"},
    {"p_adjusted", "the replication p-value of {} adjusted for many items (linking.adjust)"},
    {"cutoff", "the (1 - alpha) point of the draws of {} under no DIF (of their magnitudes for "
               "a signed index)"},
    {"flagged", "whether the adjusted replication p-value of {} is below alpha (CSV: 1 or 0)"},
    {"status", "computed, or why {} was not replicated for the item"},
    {"draws", "the draws the item's replication of {} used"},
};

// A group's parameter, by parameter_name.
inline constexpr FieldDoc PARAMETER_DOCS[] = {
    {"a", "the discrimination a"},
    {"b", "the difficulty b (in JSON, a polytomous item's array of its thresholds or steps "
          "b1..bm)"},
    {"c", "the lower asymptote c"},
    {"var_a", "the sampling variance of a"},
    {"var_b", "the sampling variance of b"},
    {"var_c", "the sampling variance of c"},
    {"cov_ab", "the sampling covariance of a and b"},
    {"cov_ac", "the sampling covariance of a and c"},
    {"cov_bc", "the sampling covariance of b and c"},
    {"b1", "the polytomous item's first threshold (graded) or step (partial credit), b1; "
           "columns b2..bm follow up to the test's largest m, empty beyond the item's own m and "
           "for a dichotomous item"},
    {"var_b1", "with matrices: the sampling variance of a polytomous item's b1; columns "
               "var_b2..var_bm follow as the b1..bm columns do"},
    {"cov_ab1", "with matrices: the sampling covariance of a polytomous item's a and b1; columns "
                "cov_ab2..cov_abm follow as the b1..bm columns do, then cov_bkbl, the "
                "covariance of b_k and b_l, for every k < l up to the test's largest m (a "
                "polytomous item's var(a) is in var_a)"},
    {"matrix", "with matrices, a polytomous item's: the sampling covariance matrix of "
                   "(a, b1, ..., bm), an array of its rows"},
};

// The CSV columns that are not a statistic's, a replicated index's or a
// group's parameter.
inline constexpr FieldDoc CSV_DOCS[] = {
    {"number", "the item's number, from 1, in the order of the reference table"},
    {"label", "the item's label; empty when the files carry none"},
    {"focal_a_equated", "the focal discrimination on the reference scale, a/A"},
    {"focal_b_equated", "the focal difficulty on the reference scale, A*b + K"},
    {"model", "in a test with polytomous items: the item's model, 1PL, 2PL, 3PL, GRM, GPCM or "
              "PCM"},
    {"categories", "in a test with polytomous items: the item's number of score categories, "
                   "m + 1 (2 for a dichotomous item)"},
    {"focal_b1_equated", "a polytomous item's focal b1 on the reference scale, A*b1 + K; "
                         "columns up to bm follow as the b1..bm columns do"},
    {"anchor", "with linking: 1 when the item was named an anchor"},
    {"purified", "with linking: 1 when purification took the anchor out of the final "
                 "constants' anchors"},
    {"replication_seed", "with replication: the seed of the draws, the same in every row"},
    {"replication_reference_covariance",
     "with replication: \"full\" when the reference group's draws came jointly from its "
     "covariance file, \"per_item\" when from each item's own block"},
    {"replication_focal_covariance",
     "with replication: \"full\" or \"per_item\", as for the reference group"},
    {"reference_se_a", "a reference group given by responses: the standard error of its "
                       "calibrated a"},
    {"reference_se_b", "a reference group given by responses: the standard error of its "
                       "calibrated b"},
    {"reference_se_c", "a reference group given by responses: the standard error of its "
                       "calibrated c"},
    {"reference_calibration_status",
     "a reference group given by responses: \"estimated\", \"not_identified\" or "
     "\"boundary\" (an estimate at a bound of the calibration, not a usable estimate)"},
    {"focal_se_a", "a focal group given by responses: the standard error of its calibrated a"},
    {"focal_se_b", "a focal group given by responses: the standard error of its calibrated b"},
    {"focal_se_c", "a focal group given by responses: the standard error of its calibrated c"},
    {"focal_calibration_status", "a focal group given by responses: as for the reference group"},
    {"reference_sx2", "a reference group given by responses: the item's S-X2 fit statistic "
                      "(Orlando and Thissen; for an item scored 0..m Kang and Chen's, over its "
                      "categories), over the summed-score groups of the complete cases; "
                      "empty where not computed"},
    {"reference_sx2_df", "a reference group given by responses: S-X2's degrees of freedom, the "
                         "score groups (times m for an item scored 0..m) less the item's estimated "
                         "parameters; empty below 1"},
    {"reference_p_sx2", "a reference group given by responses: the p-value of S-X2 "
                        "(chi-square with reference_sx2_df degrees of freedom)"},
    {"reference_status_sx2",
     "a reference group given by responses: \"computed\", \"no_degrees_of_freedom\" (too "
     "few score groups: the statistic without a p-value), \"not_estimated\" (the item has no "
     "estimates) or \"no_persons\" (no complete case)"},
    {"focal_sx2", "a focal group given by responses: as reference_sx2"},
    {"focal_sx2_df", "a focal group given by responses: as reference_sx2_df"},
    {"focal_p_sx2", "a focal group given by responses: as reference_p_sx2"},
    {"focal_status_sx2", "a focal group given by responses: as reference_status_sx2"},
    {"lr_g2", "concurrent calibration: the likelihood-ratio statistic G2 of the item, 2 (log L "
              "with the item free in each group - log L with it constrained equal), the other "
              "anchors constrained in both"},
    {"lr_df", "concurrent calibration: G2's degrees of freedom, the item's estimated parameters"},
    {"p_lr", "concurrent calibration: the p-value of G2 (chi-square with lr_df degrees of "
             "freedom)"},
    {"p_lr_adjusted", "concurrent calibration: the p-value of G2 adjusted for many items "
                      "(linking.adjust)"},
    {"flag_lr", "concurrent calibration: whether the adjusted p-value of G2 is below the run's "
                "alpha (1 or 0)"},
    {"status_lr", "concurrent calibration: computed, or why G2 has no value for the item"},
};

// The JSON keys that are not a statistic's or a replicated index's, by
// their path: "a.b" a key b of object a, "a[]" the elements of array a.
inline constexpr FieldDoc JSON_DOCS[] = {
    {"version", "the version of TORVEX that wrote the file"},
    {"job", "the job as read, with the command line's overrides"},
    {"job.path", "the job file"},
    {"job.title", "the title of the report"},
    {"job.model", "the model of both groups' parameters, as model"},
    {"job.model.name", "the model's name"},
    {"job.model.parameters", "the number of item parameters"},
    {"job.model.fixed_c", "whether c is common to both groups and fixed"},
    {"job.model.matrices", "whether the files carry variances and covariances"},
    {"job.model.covariances", "where the items' covariances came from"},
    {"job.D", "the scaling constant D"},
    {"job.items", "model.items of the job; null when not given"},
    {"job.reference", "the reference group's parameter file as the run read it"},
    {"job.focal", "the focal group's parameter file as the run read it"},
    {"job.equating", "the equating constants the job gives"},
    {"job.equating.a", "the slope A the job gives"},
    {"job.equating.k", "the intercept K the job gives"},
    {"job.interval", "the closed ability interval"},
    {"job.interval.theta", "the ends of the interval, as given"},
    {"job.outputs", "the outputs written; null for one not written"},
    {"job.outputs.report", "the fixed-width report"},
    {"job.outputs.csv", "the CSV table"},
    {"job.outputs.json", "this JSON document"},
    {"job.outputs.html", "the HTML page"},
    {"job.outputs.pdf", "the HTML page printed to PDF"},
    {"model", "the model of the run"},
    {"model.name", "the model's name: 1PL, 2PL, 3PL (fixed c) or 3PL"},
    {"model.parameters", "the number of item parameters, 1, 2 or 3"},
    {"model.fixed_c", "whether c is common to both groups and fixed"},
    {"model.matrices", "whether the files carry variances and covariances"},
    {"model.covariances", "\"given\", \"zero\" or \"file\": where the items' covariances came "
                          "from"},
    {"D", "the scaling constant D of the run"},
    {"A", "the slope A of the run (given or linked)"},
    {"K", "the intercept K of the run (given or linked)"},
    {"interval", "the closed interval's ends of the run"},
    {"match", "how the items of the two tables were paired"},
    {"match.by", "\"label\", \"position\" or \"common\""},
    {"match.reference_only", "with \"common\": the labels only the reference table has, left "
                             "out"},
    {"match.focal_only", "with \"common\": the labels only the focal table has, left out"},
    {"linking", "A and K linked from anchor items; null when they were given"},
    {"linking.method", "the linking method"},
    {"linking.criterion", "the criterion of haebara and stocking-lord; null for the other "
                          "methods"},
    {"linking.criterion.quadrature", "\"grid\" or \"gauss-hermite\""},
    {"linking.criterion.points", "the number of ability points"},
    {"linking.criterion.range", "the grid's range; null for Gauss-Hermite"},
    {"linking.criterion.weights", "the grid's weights, \"equal\" or \"normal\"; null for "
                                  "Gauss-Hermite"},
    {"linking.criterion.symmetric", "whether the criterion is added on the focal scale too"},
    {"linking.anchors", "the item numbers named as anchors"},
    {"linking.alpha", "the level of the outputs' flags"},
    {"linking.adjust", "the adjustment of the outputs' p-values"},
    {"linking.purify", "purification's settings; null without purification"},
    {"linking.purify.statistic", "what flags an item in purification"},
    {"linking.purify.alpha", "the level of purification's flags"},
    {"linking.purify.adjust", "the adjustment of purification's p-values"},
    {"linking.purify.threshold", "the area above which cua or eua flags; null otherwise"},
    {"linking.purify.max_rounds", "at most this many rounds"},
    {"linking.rounds", "each round of linking, the first with the named anchors"},
    {"linking.rounds[].A", "the round's slope A, in double precision"},
    {"linking.rounds[].K", "the round's intercept K, in double precision"},
    {"linking.rounds[].criterion", "the value of the Haebara or Stocking-Lord criterion at A, K"},
    {"linking.rounds[].iterations", "evaluations of the criterion"},
    {"linking.rounds[].anchors", "the item numbers the round linked on"},
    {"linking.rounds[].flagged", "the item numbers flagged with the round's constants"},
    {"linking.rounds[].standard_errors", "the round's standard errors of A and K; null without "
                                         "matrices"},
    {"linking.settled", "whether the flagged set repeated before the last round"},
    {"linking.standard_errors", "the final constants' standard errors by the delta method; "
                                "null without matrices"},
    {"dfit", "the focal ability distribution of the DFIT indices and the test's DTF"},
    {"dfit.ability", "\"normal\" or \"file\""},
    {"dfit.mean", "normal: the mean on the focal scale"},
    {"dfit.sd", "normal: the standard deviation on the focal scale"},
    {"dfit.points", "normal: the number of Gauss-Hermite points"},
    {"dfit.reference_mean", "normal: the mean on the reference scale, A*mean + K"},
    {"dfit.reference_sd", "normal: the standard deviation on the reference scale, A*sd"},
    {"dfit.file", "file: the file of the focal examinees' ability estimates"},
    {"dfit.column", "file: the estimates' column"},
    {"dfit.scale", "file: the estimates' scale, \"focal\" or \"reference\""},
    {"dfit.estimates", "file: the number of estimates read"},
    {"dfit.missing", "file: rows without an estimate, passed over"},
    {"dfit.items", "the items in CDIF and DTF (those with every input)"},
    {"dfit.dtf", "the test's differential functioning"},
    {"dfit.dtf.value", "DTF: the mean squared difference of the test characteristic curves over "
                       "the focal ability distribution; null when not computed"},
    {"dfit.dtf.status", "computed, or why DTF has no value"},
    {"dfit.dtf.replication", "with replication: DTF against its draws, each draw's DTF over "
                             "the same items drawn as their own replication draws them; null "
                             "without replication"},
    {"dfit.dtf.replication.p", "(1 + the draws whose DTF is at least the observed) / (1 + the "
                               "draws), as the items' replication p-values; null when not "
                               "computed"},
    {"dfit.dtf.replication.cutoff", "the (1 - alpha) point of the draws' DTF; null when not "
                                    "computed"},
    {"dfit.dtf.replication.draws", "the draws whose DTF was a number"},
    {"dfit.dtf.replication.status", "computed, or why DTF has no replication p-value"},
    {"alpha", "the level of the outputs' flags"},
    {"adjustment", "the adjustment of the outputs' p-values for many items"},
    {"replication", "item parameter replication's settings; null without replication"},
    {"replication.draws", "the number of draws of each item"},
    {"replication.seed", "the seed of the random numbers"},
    {"replication.null", "the centre of the draws, \"oshima\" or \"cervantes\""},
    {"replication.relink", "whether A and K are linked again in every draw"},
    {"replication.alpha", "the level of the replication cutoffs"},
    {"replication.covariance", "which covariance each group's draws came from, by group"},
    {"replication.covariance.reference",
     "\"full\" (jointly from the covariance file) or \"per_item\" (each item's own block)"},
    {"replication.covariance.focal", "the same for the focal group"},
    {"replication.redraws", "the draws taken again because a parameter fell outside its range, "
                            "by group"},
    {"replication.redraws.reference", "the reference group's redrawn vectors or blocks"},
    {"replication.redraws.focal", "the focal group's redrawn vectors or blocks"},
    {"calibration", "with a group given by responses: each group's calibration, by group "
                    "(null for a group given by its parameters)"},
    {"calibration.reference", "the reference group's calibration"},
    {"calibration.focal", "the focal group's calibration"},
    {"*.responses", "the response file"},
    {"*.persons", "the persons with a response (the counts' sum for response patterns)"},
    {"*.rows", "the rows of the file with a response"},
    {"*.empty_rows", "the rows without any response, left out of the calibration"},
    {"*.cycles", "the EM cycles the calibration took"},
    {"calibration.reference.status",
     "the calibration's status: \"converged\", \"max_cycles\", \"not_identified\", "
     "\"boundary\" or \"not_positive_definite\""},
    {"calibration.focal.status", "as for the reference group"},
    {"items[].calibration.reference.status",
     "\"estimated\", \"not_identified\" or \"boundary\" (an estimate at a bound, not a "
     "usable estimate)"},
    {"items[].calibration.focal.status", "as for the reference group"},
    {"*.log_likelihood", "the marginal log-likelihood at the estimates"},
    {"*.aic", "AIC, -2 log L + 2k for the k estimated parameters"},
    {"*.bic", "BIC, -2 log L + k log(persons)"},
    {"*.condition_number", "the information matrix's largest eigenvalue over its smallest; "
                           "null when not finite or not computed"},
    {"*.seconds", "the calibration's wall time"},
    {"*.messages", "what lies behind a status other than converged, in words"},
    {"calibration.reference.items", "the item columns of the response file"},
    {"calibration.focal.items", "the item columns of the response file"},
    {"calibration.reference.points", "the Gauss-Hermite points of the ability"},
    {"calibration.focal.points", "the Gauss-Hermite points of the ability"},
    {"calibration.reference.covariance",
     "the covariance of the estimates: \"observed\", \"cross-product\" or \"none\""},
    {"calibration.focal.covariance", "as for the reference group"},
    {"likelihood_ratio", "concurrent calibration (linking.method = \"concurrent\"): the "
                         "final model and the likelihood-ratio test's rounds"},
    {"likelihood_ratio.focal_mean", "the focal group's ability mean on the reference scale"},
    {"likelihood_ratio.focal_sd", "the focal group's ability SD on the reference scale"},
    {"likelihood_ratio.se_focal_mean", "the standard error of the focal mean"},
    {"likelihood_ratio.se_focal_sd", "the standard error of the focal SD"},
    {"likelihood_ratio.log_likelihood", "the final model's log-likelihood, both groups"},
    {"likelihood_ratio.status", "the final model's calibration status"},
    {"likelihood_ratio.rounds", "each round of the test: its anchors (item numbers) and the "
                                "items purification's level flagged"},
    {"likelihood_ratio.rounds[].anchors", "the item numbers constrained equal in the round"},
    {"likelihood_ratio.rounds[].flagged", "the item numbers flagged in the round"},
    {"likelihood_ratio.settled", "whether the flagged set repeated before the last round (true "
                                 "without purification)"},
    {"likelihood_ratio.shared", "the final model's anchors (item numbers): one set of "
                                "parameters for both groups, so their other statistics have "
                                "the status constrained_equal"},
    {"items[].likelihood_ratio", "concurrent calibration: the item's likelihood-ratio test"},
    {"items[].likelihood_ratio.g2", "G2, 2 (log L free - log L constrained)"},
    {"items[].likelihood_ratio.df", "G2's degrees of freedom"},
    {"items[].likelihood_ratio.p", "the p-value of G2"},
    {"items[].likelihood_ratio.p_adjusted", "the p-value of G2 adjusted for many items"},
    {"items[].likelihood_ratio.flagged", "whether the adjusted p-value is below alpha"},
    {"items[].likelihood_ratio.status", "computed, or why G2 has no value"},
    {"items[].likelihood_ratio.message", "why a fit of the item's test did not converge; empty "
                                         "when both did"},
    {"items[].calibration", "with a group given by responses: the item's calibration in each "
                            "group (null for a group given by its parameters)"},
    {"items[].calibration.reference", "the item in the reference group's calibration"},
    {"items[].calibration.focal", "the item in the focal group's calibration"},
    {"*.sx2", "the item's S-X2 fit (Orlando and Thissen; Kang and Chen's for an item scored 0..m) in the group"},
    {"*.sx2.statistic", "S-X2 over the summed-score groups of the complete cases; null where "
                        "not computed"},
    {"*.sx2.df", "its degrees of freedom, the score groups less the item's estimated "
                 "parameters; null below 1"},
    {"*.sx2.p", "its p-value; null where not computed"},
    {"*.sx2.status", "\"computed\", \"no_degrees_of_freedom\", \"not_estimated\" or "
                     "\"no_persons\""},
    {"*.item_fit", "the cases S-X2 was computed on"},
    {"*.item_fit.persons", "the complete cases (a response to every item with estimates), "
                           "by weight"},
    {"*.item_fit.rows_incomplete", "the rows left out of S-X2 for a missing response"},
    {"*.se_a", "the standard error of the calibrated a"},
    {"*.se_b", "the standard error of the calibrated b"},
    {"*.se_c", "the standard error of the calibrated c"},
    {"items", "one object per item, in item order"},
    {"items[].number", "the item's number, from 1"},
    {"items[].label", "the item's label; empty when the files carry none"},
    {"items[].reference", "the reference group's parameters of the item, by parameter name"},
    {"items[].focal", "the focal group's parameters of the item, by parameter name"},
    {"items[].focal_equated", "the focal a and b on the reference scale, a/A and A*b + K"},
    {"items[].focal_equated.a", "a/A"},
    {"items[].focal_equated.b", "A*b + K (a polytomous item's: the array A*b_k + K)"},
    {"items[].model", "in a test with polytomous items: the item's model, 1PL, 2PL, 3PL, GRM, "
                      "GPCM or PCM"},
    {"items[].categories", "in a test with polytomous items: the item's number of score "
                           "categories, m + 1 (2 for a dichotomous item)"},
    {"items[].anchor", "with linking: whether the item was named an anchor"},
    {"items[].purified", "with linking: whether purification took the anchor out"},
    {"items[].replication", "with replication: each replicated index's fields, by index name"},
    // The files and standard errors, wherever they appear.
    {"*.file", "the file as the run opened it"},
    {"*.form", "\"record\", \"csv\" or \"table\""},
    {"*.format", "the record format (record form only)"},
    {"*.skip", "records (tables: lines) skipped before the items"},
    {"*.covariance", "the covariance file of the group; absent when none"},
    {"*.standard_errors.A", "the standard error of A"},
    {"*.standard_errors.K", "the standard error of K"},
    {"*.standard_errors.cov_AK", "the sampling covariance of A and K"},
    {"*.standard_errors.from", "\"covariance files\" or \"items' blocks\": which covariances the "
                               "delta method took"},
};

// A run of several focal groups ([[focal]] tables).  Its long CSV is the
// two-group CSV's columns after GROUP_CSV_DOCS' column; its joint tests'
// CSV (NAME_joint.csv) has JOINT_CSV_DOCS' columns, then for each joint
// test of JOINT_TEST_DOCS the fields of JOINT_VALUE_DOCS, named TEST and
// TEST_SUFFIX ("{}" in a field's meaning stands for the test's title).
inline constexpr FieldDoc GROUP_CSV_DOCS[] = {
    {"group", "the focal group's name ([[focal]] name): the row is the item against the "
              "reference in that group, as the group's two-group run gives it"},
};
// These columns identify the row and appear once, before the columns that repeat for each test.
// The JSON document of the same run has both facts too, described separately in GROUPS_JSON_DOCS
// as joint.items[].label and joint.items[].groups, so a change of meaning has to be made in both
// tables.
inline constexpr FieldDoc JOINT_CSV_DOCS[] = {
    {"label", "the item's label (its number when the files carry no labels)"},
    {"groups", "the focal groups that hold the item, over which its joint tests are made"},
};
// The names are the keys that write_groups_json gives an item's tests, and the star in the
// joint.items[].* paths stands for them. The degrees of freedom differ between the two kinds: an
// item with m = 3 held by two groups has 2 * (3 + 1) = 8 for the Wald test and 2 for the area
// test, and a 2PL item in three groups has 3 * 2 = 6 and 3. In the JSON the area entries appear
// only when the run has areas, and the linked ones only when it has the linking error.
inline constexpr StatisticDoc JOINT_TEST_DOCS[] = {
    {"wald", "the joint Wald test",
     "the joint Wald test of equal parameters in the reference and every focal group holding "
     "the item: the stacked differences from the reference (lord.parameters' form; a "
     "polytomous item's (a, b1..bm)), the reference's covariance shared between the contrasts; "
     "df = groups x the parameters Lord's chi-square compares (m + 1 for a polytomous item)"},
    {"wald_linked", "the joint Wald test with the linking error",
     "the joint Wald test with the sampling error of every group's linked A and K and their "
     "covariances across groups (through the reference's shared anchors) carried in"},
    {"area", "the joint signed-area test",
     "the joint test that every group's exact signed area against the reference is zero; "
     "df = groups"},
    {"area_linked", "the joint signed-area test with the linking error",
     "the joint signed-area test with the linking error of every group's constants"},
};
// Each suffix is joined to a test's name: wald and _p_adjusted make the column wald_p_adjusted,
// whose meaning becomes the joint Wald test: its p-value adjusted over the items by
// linking.adjust. Six fields for each of four tests describe 24 columns without listing them one
// by one. The JSON spells some of the same fields differently, with flagged where the CSV has
// _flag and true or false where the CSV has 1, so the names here cannot be used to look up JSON
// keys; GROUPS_JSON_DOCS has those.
inline constexpr FieldDoc JOINT_VALUE_DOCS[] = {
    {"", "{}: the statistic"},
    {"_df", "{}: its degrees of freedom"},
    {"_p", "{}: its chi-square p-value"},
    {"_p_adjusted", "{}: its p-value adjusted over the items by linking.adjust"},
    {"_flag", "{}: 1 when the adjusted p-value is below linking.alpha"},
    {"_status", "{}: computed, or why it was not"},
};
// The JSON document of a run of several focal groups, by path.
inline constexpr FieldDoc GROUPS_JSON_DOCS[] = {
    {"version", "the version of TORVEX that wrote the file"},
    {"groups", "one object per focal group, in the job's order"},
    {"groups[].name", "the group's name"},
    {"groups[].run", "the group's run against the reference: the two-group document above, "
                     "as that pair's two-group run writes it"},
    {"joint", "the joint tests over all focal groups"},
    {"joint.parameterisation", "lord.parameters: \"difficulty\" or \"intercept\""},
    {"joint.purify", "groups.purify: \"joint\" or \"group\""},
    {"joint.adjust_over", "groups.adjust: \"items\" or \"items-and-groups\""},
    {"joint.constants_covariance", "the covariance of (A_1, K_1, ..., A_G, K_G), 2G x 2G by "
                                   "rows; empty without the linking error"},
    {"joint.rounds", "joint purification's rounds; empty without"},
    {"joint.rounds[].flagged", "the labels the round's joint test flagged, which left every "
                               "group's anchors in the next round"},
    {"joint.settled", "whether joint purification's flagged set repeated before its last "
                      "round (true without joint purification)"},
    {"joint.items", "one object per item, in the reference's order"},
    {"joint.items[].label", "the item's label (its number when the files carry none)"},
    {"joint.items[].groups", "the focal groups that hold the item"},
    {"joint.items[].numbers", "the item's number in each group's run, by group name; null "
                              "where the group does not hold it"},
    {"joint.items[].*.statistic", "the joint test's statistic"},
    {"joint.items[].*.df", "its degrees of freedom"},
    {"joint.items[].*.p", "its chi-square p-value"},
    {"joint.items[].*.p_adjusted", "its p-value adjusted over the items"},
    {"joint.items[].*.flagged", "whether the adjusted p-value is below the outputs' alpha"},
    {"joint.items[].*.status", "computed, or why it was not"},
};

}  // namespace torvex::outcome
