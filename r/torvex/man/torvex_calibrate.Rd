\name{torvex_calibrate}
\alias{torvex_calibrate}
\alias{print.torvex_calibration}
\title{Calibrating one group from its responses}
\description{
One group's item parameters by marginal maximum likelihood (Bock and Aitkin's
EM, ability N(0, 1), Gauss-Hermite quadrature) from a data frame of responses,
with the covariance matrix of every estimate from the observed information, as
\command{torvex run} calibrates a group given by \code{responses}.
\code{\link{torvex_dif}} and \code{\link{torvex_link}} take the result in place
of a group's parameters and its \code{vcov}.
}
\usage{
torvex_calibrate(responses, model, metric = NULL, D = NULL, fixed_c = NULL,
                 weight = NULL, count = NULL, points = NULL, max_cycles = NULL,
                 covariance = NULL, set = NULL, threads = NULL,
                 categories = NULL, models = NULL)
\method{print}{torvex_calibration}(x, ...)
}
\arguments{
  \item{responses}{a data frame of persons (or response patterns) by items,
    each cell 0, 1 or \code{NA}; the column names are the items' labels.}
  \item{model, metric, D, fixed_c}{the model, as for \code{\link{torvex_dif}};
    for items scored 0..m, \code{"GRM"}, \code{"GPCM"} or \code{"PCM"}, the
    model of every item (with \code{categories}).}
  \item{categories}{with a polytomous \code{model}, every item's number of
    categories, m + 1 for scores 0..m (2 to 20).}
  \item{models}{a data frame of the items scored 0..m of a mixed-format test,
    with the columns \code{item} (the responses' column name), \code{model}
    (\code{"GRM"}, \code{"GPCM"}, \code{"PCM"}, or \code{model}'s
    dichotomous model) and \code{categories}; the items it does not list are
    dichotomous under \code{model}.}
  \item{weight, count}{the name of a column of each row's weight, or of each
    response pattern's count of persons; \code{NULL} for none.}
  \item{points}{the number of Gauss-Hermite points (default 61).}
  \item{max_cycles}{at most this many EM cycles (default 500).}
  \item{covariance}{\code{"observed"} (the default), \code{"cross-product"} or
    \code{"none"}.}
  \item{set}{further settings \code{"KEY = VALUE"} of the job's
    \code{[calibration]} section, such as \code{"calibration.prior_b.enabled = true"}.}
  \item{threads}{the number of threads, as for \code{\link{torvex_dif}}.}
  \item{x}{a \code{torvex_calibration} result.}
  \item{...}{passed to \code{print} of the parameters' data frame.}
}
\value{
A list of class \code{"torvex_calibration"}: \code{parameters}, a data frame of
each item's \code{label}, \code{a}, \code{b}, \code{c}, \code{se_a},
\code{se_b}, \code{se_c} (\code{NA} where the model does not estimate the
parameter), \code{status} (\code{"estimated"}, \code{"not_identified"} or
\code{"boundary"}) and the item's S-X2 fit (Orlando and Thissen): \code{sx2},
its degrees of freedom \code{sx2_df}, its p-value \code{p_sx2} (\code{NA} where
not computed) and \code{status_sx2} (\code{"computed"},
\code{"no_degrees_of_freedom"}, \code{"not_estimated"} or \code{"no_persons"}),
computed on the rows with a response to every item; \code{vcov}, the covariance matrix of the estimates with
rows and columns named \code{"a.LABEL"}, \code{"b.LABEL"}, \code{"c.LABEL"}
(\code{NULL} without one); \code{log_likelihood}, \code{aic}, \code{bic},
\code{persons}, \code{cycles}, \code{status} (\code{"converged"},
\code{"max_cycles"}, \code{"not_identified"}, \code{"boundary"} or
\code{"not_positive_definite"}) and \code{messages}.

With items scored 0..m (a polytomous \code{model}, or \code{models}),
\code{parameters} is the parameter table the calibration writes: \code{label},
\code{model}, \code{a}, \code{b} and \code{c} (dichotomous items),
\code{b1}..\code{bm}, the variances and covariances \code{var_a},
\code{var_b1}, \code{cov_ab1}, \code{cov_b1b2}, ... (\code{NA} where not the
item's), \code{se_a}, \code{status} and the S-X2 columns as above (over
the summed scores of all categories, Kang and Chen's generalisation);
\code{vcov} is named \code{"a.LABEL"}, \code{"b1.LABEL"}, ...; the result
has \code{polytomous = TRUE}.
}
\examples{
patterns <- expand.grid(item1 = 0:1, item2 = 0:1, item3 = 0:1)
patterns$count <- c(10, 8, 12, 20, 6, 14, 15, 30)
cal <- torvex_calibrate(patterns, model = 2, metric = "logistic", count = "count",
                        points = 21)
cal
torvex_dif(cal, cal, model = 2, metric = "logistic")
}
