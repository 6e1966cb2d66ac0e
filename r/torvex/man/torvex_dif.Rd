\name{torvex_dif}
\alias{torvex_dif}
\alias{torvex}
\title{DIF indices of every item from two groups' item parameters}
\description{
Compares, item by item, the item parameters of one test calibrated separately
in a reference and a focal group, with the same compiled code as the
\command{torvex run} command line: Lord's chi-square, the exact signed and
unsigned areas with their variances, Z tests and H, and the areas over a
closed ability interval. The focal group is put on the reference scale by
\eqn{a/A} and \eqn{A b + K}, with A and K given or linked from anchor items.
}
\usage{
torvex_dif(reference, focal, model, metric = NULL, D = NULL, matrices = NULL,
           fixed_c = NULL, covariances = NULL, A = NULL, K = NULL, method = NULL,
           anchors = NULL, interval = NULL, adjust = NULL, alpha = NULL,
           purify = NULL, criterion = NULL, match = NULL, title = NULL, set = NULL,
           reference_vcov = NULL, focal_vcov = NULL, threads = NULL, group = NULL)
}
\arguments{
  \item{reference, focal}{the two groups' item parameters (group 1 and group 2),
    data frames or matrices with one row per item. The item labels are a
    label column (\code{label}, \code{item}, ...), else row names of texts
    (R's automatic row numbers, and those a subset keeps, are none), else a
    text column under the names R gives an empty header cell (\code{X},
    \code{X.1} of \code{read.csv}, \code{...1} of readr), else the one
    column of texts no name below recognises (several such columns are an
    error). Row names beside a label column must give the same labels.
    Columns
    are named as in the command line's CSV tables, in any case:
    \code{a} (or slope, disc, discrimination, alpha, a1, z1), \code{b}
    (difficulty, threshold, beta, loc, location), \code{c} (g, guess,
    guessing, asymptote, lower), \code{u} (upper, upper_asymptote; must be 1),
    \code{label} (item, name, id, item_id, itemid, item_name); the variances
    \code{va}, \code{vb}, \code{vc} (var_a, var(a), ...), covariances
    \code{cab}, \code{cac}, \code{cbc} (cov_ab, cov(a,b), ...) or standard
    errors \code{se_a}, \code{se_b}, \code{se_c} (squared into the variances);
    and in slope-intercept form (mirt, ltm) \code{a1} with the intercept
    \code{d} (intercept, (intercept)) and its \code{vd}/\code{se_d},
    \code{cad}, \code{cdc}, from which \eqn{a = a_1/D} and \eqn{b = -d/a_1}.
    Other columns are passed over; a name that R's \code{check.names} made
    from one of these (\code{X.Intercept.}) is an error that says so. Numbers,
    texts (read as the CSV cells) and factors (by their texts) are taken, and
    every column must be a plain vector as long as the frame (no matrix or
    list columns); a c or g column under the 1PL and 2PL must hold zeros or
    \code{NA} (mirt writes \code{g = 0}): other values are an error naming
    the items; \code{NA} is a missing cell: passed over in a column
    the run does not read, else the item's \code{missing_input}.}
  \item{model}{the number of parameters: 1, 2 or 3, or \code{"1PL"},
    \code{"2PL"}, \code{"3PL"} (\code{model.parameters}).}
  \item{metric}{\code{"logistic"} (D = 1.0) or \code{"normal"} (D = 1.703);
    give it or \code{D}.}
  \item{D}{the scaling constant D itself.}
  \item{matrices}{\code{TRUE} when the frames carry variances and covariances
    (or standard errors), or covariance matrices are given: Lord's chi-square,
    the variances, Z tests and p-values are computed only then. The default
    (\code{NULL}) is \code{TRUE} with \code{reference_vcov} or
    \code{focal_vcov} and \code{FALSE} otherwise.}
  \item{fixed_c}{three-parameter model: \code{TRUE} when c is common to both
    groups and fixed.}
  \item{covariances}{with matrices, \code{"given"} (the default) or
    \code{"zero"}: frames with standard errors only take the covariances as 0.}
  \item{A, K}{the equating slope and intercept (default 1 and 0); A must be a
    positive finite number.}
  \item{method}{\code{"given"} (the default), \code{"mean-mean"},
    \code{"mean-sigma"}, \code{"haebara"} or \code{"stocking-lord"}: A and K
    linked from the anchors instead of given.}
  \item{anchors}{the anchor items: labels (texts) or item numbers (integers,
    from 1); all items when \code{NULL}.}
  \item{interval}{the closed ability interval of the closed areas,
    \code{c(theta1, theta2)}, within [-20, 20]; default \code{c(-4, 4)}.}
  \item{adjust}{adjustment of the p-values for many items: \code{"none"},
    \code{"bonferroni"}, \code{"holm"}, \code{"bh"}.}
  \item{alpha}{the level below which an adjusted p-value flags an item
    (default 0.05).}
  \item{purify}{\code{TRUE}, or a list of purification settings
    (\code{statistic}: \code{"chi-square"}, \code{"z-esa"}, \code{"z-h"},
    \code{"cua"}, \code{"eua"}; \code{alpha}, \code{adjust}, \code{threshold},
    \code{max_rounds}; their defaults: \link{torvex-settings}): relink
    without the items flagged for DIF.}
  \item{criterion}{for \code{"haebara"} and \code{"stocking-lord"}, a list of
    the criterion's settings: \code{quadrature} (\code{"grid"} or
    \code{"gauss-hermite"}), \code{points}, \code{range}, \code{weights}
    (\code{"equal"}, \code{"normal"}), \code{symmetric} (each with its
    choices and default, the grid's points, range and weights among them:
    \link{torvex-settings}).}
  \item{match}{how items are paired: \code{"label"}, \code{"position"} or
    \code{"common"} (the labels both frames have); by default by label when
    both frames have labels and by position when neither has. Labels in one
    frame only are an error unless \code{match = "position"} is given.}
  \item{title}{the run's title.}
  \item{set}{further job keys as the command line's \code{--set} takes them,
    \code{"KEY=VALUE"} with the value in TOML, such as
    \code{"linking.criterion.points=30"}. Keys of the groups' files
    (\code{reference.*}, \code{focal.*}) and of the outputs are refused: the
    frames and covariance matrices are given as arguments. Every key a run
    takes, with its type, choices and default, and the argument that gives
    it: \link{torvex-settings}.}
  \item{reference_vcov, focal_vcov}{a group's full sampling covariance
    matrix of the item parameters, as \code{vcov()} gives it or as
    \code{as.matrix(read.csv(FILE, row.names = 1, check.names = FALSE))}
    reads the command line's covariance file: a square numeric matrix whose
    row and column names are \code{PREFIX.LABEL}, the prefix \code{Dffclt},
    \code{b} or \code{difficulty} (b), \code{Dscrmn}, \code{a} or
    \code{discrimination} (a), \code{Gussng}, \code{c}, \code{g} or
    \code{guessing} (c), the label an item's; or in slope-intercept form as
    mirt's \code{vcov()} gives it, \code{a1} and \code{d} (with \code{g}
    for c), turned into a's and b's by the delta method at the frame's
    estimates (\eqn{a = a_1/D}, \eqn{b = -d/a_1}; one form per matrix).
    Rows and columns in any
    order; names of items the run leaves out are passed over. Checked as the
    covariance files are (every name known, each parameter the model reads
    present once, every kept cell finite, symmetric within 1e-8 of the larger
    diagonal cell, positive semi-definite): each item's own block gives its
    variances and covariances, and the full matrix the standard errors of A
    and K and the linking-aware tests. With a matrix the frame carries no
    variance columns of its own.}
  \item{group}{several focal groups in one long table: the name of the
    column of the data frame that says each row's group (the job's
    \code{groups.column}); the frame is then given as \code{focal} and the
    reference's value of that column as \code{reference} (\code{groups.reference}),
    as in \code{torvex_dif(all, group = "group", reference = "english", ...)}.
    Every other value is a focal group, in the order of its first row; the
    result is that of a named list of each group's rows (a
    \code{torvex_groups} list, see the package's page on several focal
    groups), and the items' variances come from the frame's columns.
    \code{NULL} (the default): \code{focal} is one frame, or a named list
    of focal groups' frames.}
  \item{threads}{the number of threads that compute the items, 1 to 1024,
    for this call; \code{NULL} (the default) for the CPUs the process may
    use: its affinity mask and cgroup CPU quota (as a container or a batch
    system's job sets them), or \env{OMP_NUM_THREADS}. The figures are the
    same bits on any number.}
}
\details{
The arguments are the command line's job keys, read and checked by the same
code: every fault of the arguments or the frames is one R error giving each
fault with the argument or the frame's row that caused it and the command
line's message. The error's class says what kind of fault it holds:
\code{torvex_input_error} (the frames and covariance matrices, their
content, and what their values cannot give, such as linking whose anchors'
difficulties do not differ), \code{torvex_settings_error} (the other
arguments and \code{set}), \code{torvex_output_error} (an output of
\code{torvex_run(write = TRUE)}) or \code{torvex_internal_error} (a fault of
the package itself), one for each kind it holds, then \code{torvex_error};
its \code{faults} are the message's lines and its \code{kinds} the kind of
each (\code{"input"}, \code{"settings"}, \code{"output"},
\code{"internal"}), so that \code{tryCatch} can tell them apart. What the
command line writes as warnings (items with a
missing input, a bad determinant, a p-value the gamma function cannot give)
are R warnings. Items are computed on the CPUs the process may use (see
\code{threads}), on one pool of threads whose idle workers sleep, so that
R's own work and other programs beside it lose no time to them; Ctrl-C ends
a long run between blocks of items.
}
\value{
A data frame of class \code{"torvex"}, one row per item, with the columns of
the command line's CSV output in its order (statistics added to that output
appear here too):
\describe{
  \item{number, label}{the item's number (from 1) and label (\code{NA} when
    the frames have none).}
  \item{reference_a, reference_b, reference_c, focal_a, ...}{both groups'
    parameters as read, and with matrices \code{reference_var_a},
    \code{reference_cov_ab}, \code{reference_var_b}, \code{reference_cov_ac},
    \code{reference_cov_bc}, \code{reference_var_c} (and \code{focal_...}),
    each only where the model has it.}
  \item{focal_a_equated, focal_b_equated}{\eqn{a/A} and \eqn{A b + K}.}
  \item{chi, p_chi}{Lord's chi-square and its p-value.}
  \item{esa, var_esa, z_esa, p_esa}{the exact signed area, its variance, Z and
    p-value.}
  \item{eua, e_eua, mean_eua, var_eua}{the exact unsigned area; the dialogue
    report's E(EUA), \eqn{\sqrt{(1-c)(2/\pi)V}}{sqrt((1 - c)(2/pi)V)}; the
    half-normal mean of the area when the groups do not differ,
    \eqn{(1-c)\sqrt{(2/\pi)V}}{(1 - c)sqrt((2/pi)V)}; and its variance (the
    two means agree without a lower asymptote).}
  \item{h, var_h, z_h, p_h}{the H statistic, its variance, Z and p-value.}
  \item{csa, cua}{the signed and unsigned areas over the closed interval.}
  \item{p_*_adjusted, flag_*}{each tested statistic's adjusted p-value and
    its flag (logical: the adjusted p-value below alpha).}
  \item{status_*}{each statistic's status, a factor of levels
    \code{computed}, \code{bad_determinant}, \code{equal_discriminations},
    \code{not_for_model}, \code{not_a_number}, \code{impossible_statistic},
    \code{missing_input}.}
  \item{anchor, purified}{only when A and K are linked: whether the item was
    named an anchor, and whether purification took it out.}
  \item{chi_linked, p_chi_linked, var_esa_linked, z_esa_linked, ...}{the
    linking-aware tests (with matrices and linked A and K): the same tests
    with the linking error of A and K carried in, each with its p-values,
    flag and status.}
  \item{ncdif, cdif, signed_difference, unsigned_difference, ets_delta,
    ets_class}{the DFIT indices over the focal ability distribution; the ETS
    delta's class a factor of levels A, B, C.}
  \item{p_NAME_rep, p_NAME_rep_adjusted, cutoff_NAME_rep, flag_NAME_rep,
    status_NAME_rep, draws_NAME_rep, replication_seed}{with replication
    (\code{set = "replication.draws=1000"}, which needs matrices), for each
    replicated index NAME: its p-value among the draws, adjusted p-value,
    cutoff, flag (logical), status (factor) and the draws it was a number
    in; the seed.}
}
A value is \code{NA} where the statistic was not computed (its status says
why), \code{NaN} where it was computed and is not a number. Numbers are the
doubles of the CSV output's shortest decimals of the stored single-precision
values. The attributes are \code{settings} (model, fixed_c, matrices, D, A,
K, interval, alpha, adjust, match, covariances, title), \code{A} and
\code{K} (the constants the run used), \code{se_A} and \code{se_K} (their
standard errors with matrices and linking, else \code{NA}), \code{DTF},
\code{dfit} (DTF, its status, the ability distribution: \code{"normal"}
with its mean and sd on the reference scale and its points, or a file's
estimates, and the items DTF sums), \code{replication} (the draws, seed,
null, alpha and relink, and the DTF's replication p-value, cutoff and
status as \code{p_DTF}, \code{cutoff_DTF} and \code{status_DTF};
\code{NULL} without replication), \code{columns}
(the result's column names: a subset of them prints as it is), and
\code{linking}: \code{NULL} when
A and K were given, else a list of the \code{method}, the \code{rounds}
(a data frame of each round's double-precision A and K, criterion, its
evaluations and the number of anchors), each round's \code{anchors} and
\code{flagged} item numbers, whether purification \code{settled}, and the
constants' \code{standard_errors} (with matrices); \code{threads} says how
many threads computed the items and why, as \command{torvex run}'s summary
says it (\code{"4 (affinity: 4 CPUs)"}, \code{"2 (threads argument)"}).
}
\seealso{\code{\link{torvex_link}}, \code{\link{torvex_run}},
  \code{\link{plot.torvex}}, \link{torvex-settings} (every setting and its
  default)}
\examples{
# mirt's coef(model, IRTpars = TRUE, simplify = TRUE)$items: a, b, g, u
reference <- data.frame(a = c(1.2, 0.8, 1.5), b = c(-0.5, 0.3, 1.1), g = 0, u = 1,
                        row.names = c("Q1", "Q2", "Q3"))
focal <- data.frame(a = c(1.1, 0.9, 1.4), b = c(-0.2, 0.3, 1.6), g = 0, u = 1,
                    row.names = c("Q1", "Q2", "Q3"))
x <- torvex_dif(reference, focal, model = 2, metric = "logistic", A = 1.05, K = -0.1)
x[, c("label", "csa", "cua", "status_cua")]
}
