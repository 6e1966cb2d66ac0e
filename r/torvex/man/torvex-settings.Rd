% Generated from batch/job/keys.cpp (the job's keys) and batch/run/frame_arguments.hpp (the R arguments that give them) by docs/generator; do not edit. Regenerate with: cmake --build --preset release --target docs
\name{torvex-settings}
\alias{torvex-settings}
\title{Settings and their defaults}
\description{
The settings that \code{\link{torvex_dif}} and \code{\link{torvex_link}} take: the keys of the command line's job file that a run over frames reads, each with the argument that gives it (the elements of the lists \code{criterion} and \code{purify} give the keys of their tables by their names, and \code{purify = TRUE} alone sets \code{linking.purify.enabled}), or \code{set} where only \code{set} does. Any key can be given by \code{set} as \code{"KEY=VALUE"}, the value in TOML as the command line's \option{--set} takes it, such as \code{set = "dfit.points=61"}. Each key has its type, the values it allows, the value a run without it gets (as the argument gives it; for a key of \code{set}, in TOML; none: the key is needed where the run needs it, or its meaning says what happens without it), and what it holds. Where an argument's own default differs, its help page says so (\code{matrices} is \code{TRUE} with covariance matrices).

The groups' parameters and covariance matrices are the arguments \code{reference}, \code{focal}, \code{reference_vcov} and \code{focal_vcov}; the job's keys of the groups' files and of the outputs (\code{reference.*}, \code{focal.*} and \code{outputs.*}) are refused.
}
\section{Top-level keys}{
\describe{
  \item{\code{title}, argument \code{title}:}{A text. Default: \code{""}. The title of the report.}
  \item{\code{match}, argument \code{match}:}{A text: "label", "position" or "common". Default: none. How table items are paired: by "label", by "position", or only the "common" labels; when left out, by label when both tables have labels and by position when neither has.}
}
}
\section{model}{
The model of both groups' parameters.
\describe{
  \item{\code{model.parameters}, argument \code{model}:}{1, 2 or 3 (or "1PL", "2PL", "3PL"). Default: none. The number of parameters of the model, 1, 2 or 3.}
  \item{\code{model.fixed_c}, argument \code{fixed_c}:}{TRUE or FALSE. Default: \code{FALSE}. The three-parameter model's c common to both groups.}
  \item{\code{model.metric}, argument \code{metric}:}{A text: "logistic" or "normal". Default: none. "logistic" (D = 1.0) or "normal" (D = 1.703), or d itself.}
  \item{\code{model.d}, argument \code{D}:}{A number. Default: none. The scaling constant D, instead of a metric.}
  \item{\code{model.matrices}, argument \code{matrices}:}{TRUE or FALSE. Default: \code{FALSE}. The files carry variances and covariances.}
  \item{\code{model.covariances}, argument \code{covariances}:}{A text: "given" or "zero". Default: \code{"given"}. With matrices, whether tables give the covariances or they are taken as "zero" (tables with standard errors only).}
  \item{\code{model.family}, by \code{set}:}{A text in quotes: "GRM", "GPCM" or "PCM". Default: none. The model of every item of tables without a per-item model column: the graded response ("GRM"), generalized partial credit ("GPCM") or partial credit ("PCM") model; model.parameters may then be left out (it names the model of dichotomous items beside them).}
  \item{\code{model.items}, by \code{set}:}{A whole number: 1 to 10000000 items. Default: none. The number of items, which files read under a record format need.}
}
}
\section{lord}{
The Wald tests of the item parameters.
\describe{
  \item{\code{lord.parameters}, by \code{set}:}{A text in quotes: "difficulty" or "intercept". Default: \code{"difficulty"}. What Lord's chi-square and the joint Wald tests compare: a, b and c as the files give them ("difficulty"), or the slope-intercept form, slope D*a, intercept -D*a*b and logit(c) ("intercept"); the statistic depends on the choice.}
}
}
\section{groups}{
A job of several [[focal]] groups: how purification and the adjustment of p-values treat them.
\describe{
  \item{\code{groups.column}, argument \code{group}:}{A text. Default: none. One long table of several groups: the column of the [reference] table (or response file) that names each row's group, instead of a file per group; the focal groups are its values other than groups.reference, in the order of their first rows.}
  \item{\code{groups.reference}, argument \code{reference}:}{A text. Default: none. With groups.column, the value of the reference group's rows.}
  \item{\code{groups.purify}, by \code{set}:}{A text in quotes: "joint" or "group". Default: \code{"joint"}. With purification, an item flagged by the joint test leaves the anchors of every group ("joint"), or each group is purified on its own as its two-group run ("group").}
  \item{\code{groups.adjust}, by \code{set}:}{A text in quotes: "items" or "items-and-groups". Default: \code{"items"}. The adjustment of the pairwise p-values over the items of each group ("items") or over every item and group together ("items-and-groups"); the joint tests' over the items.}
}
}
\section{calibration}{
How groups given by responses are calibrated (marginal maximum likelihood, the model of [model]).
\describe{
  \item{\code{calibration.points}, by \code{set}:}{A whole number: 2 to 201 points. Default: \code{61}. The number of Gauss-Hermite points of each group's standard normal ability.}
  \item{\code{calibration.max_cycles}, by \code{set}:}{A whole number: at least 1 cycles. Default: \code{500}. At most this many EM cycles.}
  \item{\code{calibration.parameter_tolerance}, by \code{set}:}{A number. Default: \code{0.0001}. Converged when no a, b or c changes by more in one cycle (and the log-likelihood by no more than loglik_tolerance).}
  \item{\code{calibration.loglik_tolerance}, by \code{set}:}{A number. Default: \code{0.0001}. Converged when the log-likelihood changes by no more in one cycle (and no parameter by more than parameter_tolerance).}
  \item{\code{calibration.categories}, by \code{set}:}{A whole number: 2 to 20 categories. Default: none. With model.family, the number of categories of every item of the response files: m + 1 for scores 0..m (2 to 20).}
  \item{\code{calibration.models}, by \code{set}:}{A text in quotes. Default: none. A CSV table of the response files' items scored 0..m (a mixed-format test): columns item, model (GRM, GPCM, PCM, or the job's dichotomous model) and categories; items it does not list take model.family with calibration.categories, else model.parameters.}
  \item{\code{calibration.fixed_c}, by \code{set}:}{A number. Default: \code{0.2}. With model.fixed_c = true, the lower asymptote every item is given, in [0, 1).}
  \item{\code{calibration.covariance}, by \code{set}:}{A text in quotes: "observed", "cross-product" or "none". Default: \code{"observed"}. The covariance matrix of the estimates: the inverse of the "observed" information, of its "cross-product" form, or "none" (no standard errors; model.matrices = false then).}
}
}
\section{calibration.prior_c}{
The beta prior on each item's lower asymptote c (three parameters, c free).
\describe{
  \item{\code{calibration.prior_c.enabled}, by \code{set}:}{True or false. Default: \code{true}. The prior on c applied.}
  \item{\code{calibration.prior_c.shape}, by \code{set}:}{Two numbers in brackets, such as [-4, 4]. Default: \code{[5.0, 17.0]}. Its alpha and beta, each at least 1 (mode (alpha - 1)/(alpha + beta - 2)).}
}
}
\section{calibration.prior_log_a}{
A normal prior on each item's log a.
\describe{
  \item{\code{calibration.prior_log_a.enabled}, by \code{set}:}{True or false. Default: \code{false}. The prior on log a applied.}
  \item{\code{calibration.prior_log_a.normal}, by \code{set}:}{Two numbers in brackets, such as [-4, 4]. Default: \code{[0.0, 0.5]}. Its mean and standard deviation (above 0).}
}
}
\section{calibration.prior_b}{
A normal prior on each item's b.
\describe{
  \item{\code{calibration.prior_b.enabled}, by \code{set}:}{True or false. Default: \code{false}. The prior on b applied.}
  \item{\code{calibration.prior_b.normal}, by \code{set}:}{Two numbers in brackets, such as [-4, 4]. Default: \code{[0.0, 2.0]}. Its mean and standard deviation (above 0).}
}
}
\section{equating}{
The given equating constants.
\describe{
  \item{\code{equating.a}, argument \code{A}:}{A number. Default: \code{1.0}. The slope A: a/A.}
  \item{\code{equating.k}, argument \code{K}:}{A number. Default: \code{0.0}. The intercept K: A*b + K.}
}
}
\section{interval}{
The closed ability interval.
\describe{
  \item{\code{interval.theta}, argument \code{interval}:}{Two numbers, such as c(-4, 4). Default: \code{c(-4.0, 4.0)}. The ends THETA1 and THETA2 of the interval.}
}
}
\section{linking}{
A and K linked from anchor items.
\describe{
  \item{\code{linking.method}, argument \code{method}:}{A text: "given", "mean-mean", "mean-sigma", "haebara", "stocking-lord" or "concurrent". Default: \code{"given"}. How A and K are obtained: "given" in [equating], or linked from the anchors by the mean-mean, mean-sigma, Haebara or Stocking-Lord method; or "concurrent": both groups, given by responses, calibrated in one model with the anchors constrained equal (A = 1, K = 0), and the likelihood-ratio test of each item.}
  \item{\code{linking.anchors}, argument \code{anchors}:}{Item labels (texts) or item numbers (from 1). Default: none. Labels or item numbers of the anchor items; all items when left out.}
  \item{\code{linking.adjust}, argument \code{adjust}:}{A text: "none", "bonferroni", "holm" or "bh". Default: \code{"none"}. The adjustment of the outputs' p-values for many items.}
  \item{\code{linking.alpha}, argument \code{alpha}:}{A number. Default: \code{0.05}. The level of the outputs' flags (an adjusted p-value below it); when left out, linking.purify.alpha if the job gives it, else 0.05.}
}
}
\section{linking.criterion}{
The criterion of "haebara" and "stocking-lord".
\describe{
  \item{\code{linking.criterion.quadrature}, argument \code{criterion$quadrature}:}{A text: "grid" or "gauss-hermite". Default: \code{"grid"}. The ability points: equally spaced over the range ("grid"), or the Gauss-Hermite rule for a standard normal ability, which takes no range and no weights.}
  \item{\code{linking.criterion.points}, argument \code{criterion$points}:}{A whole number. Default: \code{40}. The number of ability points.}
  \item{\code{linking.criterion.range}, argument \code{criterion$range}:}{Two numbers, such as c(-4, 4). Default: \code{c(-4.0, 4.0)}. The range of the grid's ability points.}
  \item{\code{linking.criterion.weights}, argument \code{criterion$weights}:}{A text: "equal" or "normal". Default: \code{"equal"}. The weight of each grid point: equal, or the standard normal density.}
  \item{\code{linking.criterion.symmetric}, argument \code{criterion$symmetric}:}{TRUE or FALSE. Default: \code{FALSE}. The criterion added on the focal scale as well.}
}
}
\section{linking.purify}{
Purification of the anchor set.
\describe{
  \item{\code{linking.purify.enabled}, argument \code{purify$enabled}:}{TRUE or FALSE. Default: \code{FALSE}. Relink without the items flagged for DIF.}
  \item{\code{linking.purify.statistic}, argument \code{purify$statistic}:}{A text: "chi-square", "z-esa", "z-h", "cua", "eua", "chi-square-linked", "z-esa-linked", "z-h-linked", "replication-csa", "replication-cua" or "replication-ncdif". Default: none. What flags an item (the *-linked tests carry the linking error of each round's A and K); "chi-square" with matrices when left out.}
  \item{\code{linking.purify.alpha}, argument \code{purify$alpha}:}{A number. Default: \code{0.05}. The level below which purification's p-values (adjusted by linking.purify.adjust) flag an item.}
  \item{\code{linking.purify.adjust}, argument \code{purify$adjust}:}{A text: "none", "bonferroni", "holm" or "bh". Default: \code{"none"}. The adjustment of the p-values purification compares with its alpha.}
  \item{\code{linking.purify.threshold}, argument \code{purify$threshold}:}{A number. Default: none. The area above which "cua" or "eua" flags.}
  \item{\code{linking.purify.max_rounds}, argument \code{purify$max_rounds}:}{A whole number. Default: \code{10}. At most this many rounds.}
}
}
\section{dfit}{
The focal group's ability distribution of NCDIF, CDIF, DTF and the expected differences.
\describe{
  \item{\code{dfit.ability}, by \code{set}:}{A text in quotes: "normal" or "file". Default: \code{"normal"}. A "normal" distribution given on the focal scale, or the focal examinees' ability estimates from a "file".}
  \item{\code{dfit.mean}, by \code{set}:}{A number. Default: \code{0.0}. The normal distribution's mean on the focal scale (A*mean + K on the reference scale).}
  \item{\code{dfit.sd}, by \code{set}:}{A number. Default: \code{1.0}. The normal distribution's standard deviation on the focal scale (A*sd on the reference scale), above 0.}
  \item{\code{dfit.points}, by \code{set}:}{A whole number: 1 to 1000 points. Default: \code{121}. The number of Gauss-Hermite points of the normal distribution.}
  \item{\code{dfit.file}, by \code{set}:}{A text in quotes. Default: none. With ability = "file", a CSV or whitespace table of the focal examinees' ability estimates with a header row.}
  \item{\code{dfit.column}, by \code{set}:}{A text in quotes. Default: \code{"theta"}. The header name of the estimates' column of dfit.file.}
  \item{\code{dfit.scale}, by \code{set}:}{A text in quotes: "focal" or "reference". Default: \code{"focal"}. The scale of dfit.file's estimates: "focal" (carried by A*theta + K) or "reference".}
}
}
\section{replication}{
Item parameter replication: each index's p-value and cutoff from draws of both groups' parameters under no DIF (with model.matrices only).
\describe{
  \item{\code{replication.draws}, by \code{set}:}{A whole number: 1 to 1000000 draws. Default: \code{1000}. The number of draws of each item.}
  \item{\code{replication.seed}, by \code{set}:}{A whole number: at least 0. Default: \code{1}. The seed of the random numbers; the same seed gives the same draws.}
  \item{\code{replication.null}, by \code{set}:}{A text in quotes: "oshima" or "cervantes". Default: \code{"oshima"}. The centre of both groups' draws: the reference estimates ("oshima") or the focal estimates on the reference scale ("cervantes").}
  \item{\code{replication.relink}, by \code{set}:}{True or false. Default: \code{false}. With A and K linked from anchors, link them again in every draw from the anchors' drawn parameters, so that the linking error enters the null distribution.}
}
}
\seealso{\code{\link{torvex_dif}}, \code{\link{torvex_link}}}
