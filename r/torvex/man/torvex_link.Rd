\name{torvex_link}
\alias{torvex_link}
\alias{print.torvex_link}
\title{Linking constants from anchor items}
\description{
The equating constants A and K that put the focal group's parameters on the
reference scale, linked from anchor items as \command{torvex run} links them
(with purification when asked), without the DIF indices.
}
\usage{
torvex_link(reference, focal, method, anchors = NULL, ..., reference_vcov = NULL,
            focal_vcov = NULL, matrices = NULL, threads = NULL)
\method{print}{torvex_link}(x, ...)
}
\arguments{
  \item{reference, focal}{the two groups' item parameters, as for
    \code{\link{torvex_dif}}.}
  \item{method}{\code{"mean-mean"}, \code{"mean-sigma"}, \code{"haebara"} or
    \code{"stocking-lord"}.}
  \item{anchors}{labels (texts) or item numbers of the anchor items; all items
    when \code{NULL}.}
  \item{threads}{the number of threads that compute the items and the
    linking, 1 to 1024, for this call; \code{NULL} (the default) for the CPUs the process may
    use: its affinity mask and cgroup CPU quota (as a container or a batch
    system's job sets them), or \env{OMP_NUM_THREADS}. The figures are the
    same bits on any number.}
  \item{...}{the other arguments of \code{\link{torvex_dif}}: \code{model}
    (needed), \code{metric} or \code{D}, \code{criterion}, \code{purify},
    \code{match}, \code{set} and the rest.}
  \item{reference_vcov, focal_vcov, matrices}{the groups' covariance
    matrices and whether the run has matrices, as for
    \code{\link{torvex_dif}}: with matrices the standard errors of A and K
    are computed.}
  \item{x}{a \code{torvex_link} result.}
}
\value{
A list of class \code{"torvex_link"}: \code{A} and \code{K}, the constants
as stored in single precision for a run; \code{method}; \code{rounds}, a
data frame of each round's double-precision \code{A} and \code{K}, the
\code{criterion} value, its \code{iterations} (evaluations) and the number
of \code{anchors}; \code{anchors} and \code{flagged}, each round's item
numbers; \code{settled}; \code{se_A} and \code{se_K}, the standard errors
of A and K (with matrices; else \code{NA}); and \code{standard_errors}, the
list of \code{A}, \code{K}, their covariance \code{cov_AK} and \code{from}
(\code{"full matrices"} when both groups' covariance matrices gave them,
\code{"own blocks"} when each item's own variances did), or \code{NULL}
without matrices.
}
\examples{
reference <- data.frame(a = c(0.44, 0.57, 1.04, 0.80), b = c(-1.33, -1.32, 0.05, -0.4),
                        c = c(0.16, 0.19, 0.23, 0.2))
focal <- data.frame(a = c(0.45, 0.45, 0.86, 0.7), b = c(-0.73, -0.56, 0.55, 0.1),
                    c = c(0.17, 0.18, 0.24, 0.2))
torvex_link(reference, focal, "mean-sigma", model = 3, D = 1.7)
}
