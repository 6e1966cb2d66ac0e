\name{torvex-methods}
\alias{print.torvex}
\alias{summary.torvex}
\alias{print.summary.torvex}
\alias{plot.torvex}
\title{Printing, summarising and plotting DIF results}
\description{
\code{print} shows the run's model and constants and the statistics it
computed for each item; \code{summary} counts the items each test flagged
and the statuses of every statistic; \code{plot} draws one item's two item
characteristic curves (the reference group's, and the focal group's on the
reference scale) with the area between them shaded, by base graphics.
}
\usage{
\method{print}{torvex}(x, ...)
\method{summary}{torvex}(object, ...)
\method{print}{summary.torvex}(x, ...)
\method{plot}{torvex}(x, item = 1, theta = NULL, ...)
}
\arguments{
  \item{x, object}{a result of \code{\link{torvex_dif}} or
    \code{\link{torvex_run}} (or its summary).}
  \item{item}{the item to plot: its number, or its label (a text).}
  \item{theta}{the abilities at which the curves are drawn; by default 201
    points over the run's interval.}
  \item{...}{passed to \code{print.data.frame} or \code{plot}.}
}
\details{
The curves' heights are computed by the same routine as the closed areas'
and the command line's HTML page.
}
\examples{
reference <- data.frame(a = c(1.2, 0.8), b = c(-0.5, 0.3), row.names = c("Q1", "Q2"))
focal <- data.frame(a = c(1.0, 0.8), b = c(0.1, 0.3), row.names = c("Q1", "Q2"))
x <- torvex_dif(reference, focal, model = 2, D = 1.7)
summary(x)
plot(x, item = "Q1")
}
