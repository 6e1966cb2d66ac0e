\name{torvex_run}
\alias{torvex_run}
\title{Compute a TORVEX job file}
\description{
Reads and computes a job file exactly as \command{torvex run JOB} does (its
parameter files in any of the three forms, record formats read by the
dialogue's own reader), and returns the items as \code{\link{torvex_dif}}
does. The job's outputs are checked as the command line checks them, and
written as it writes them with \code{write = TRUE}.
}
\usage{
torvex_run(job, set = NULL, write = FALSE, threads = NULL, pdf = NULL)
}
\arguments{
  \item{job}{the path of the job file (TOML); relative paths in it are taken
    from its folder.}
  \item{set}{settings as the command line's \code{--set KEY=VALUE}, a
    character vector such as \code{"linking.method=\"haebara\""}; their
    faults are placed at \code{--set KEY=VALUE}.}
  \item{write}{\code{TRUE} to write the job's outputs (report, CSV, JSON,
    HTML page) as \command{torvex run} writes them: whole or not at all, an
    output that cannot be written an R error of class
    \code{torvex_output_error} with no output changed (see
    \code{\link{torvex_dif}} for the classes of errors);
    \code{FALSE} (the default) writes nothing.}
  \item{threads}{the number of threads that compute the items, 1 to 1024,
    for this call, as \command{torvex run}'s \option{--threads};
    \code{NULL} (the default) for the CPUs the process may
    use: its affinity mask and cgroup CPU quota (as a container or a batch
    system's job sets them), or \env{OMP_NUM_THREADS}. The figures are the
    same bits on any number.}
  \item{pdf}{with \code{write = TRUE}, the path of a PDF of the HTML page,
    as the job key \code{outputs.pdf} and \command{torvex run}'s
    \option{--pdf} write it: the page printed by headless Chromium
    (\command{chromium} on \env{PATH}, or the program
    \env{TORVEX_CHROMIUM} names; without one the job is refused, an R
    error); a relative path is taken from R's working directory.
    \code{NULL} (the default): the job's own \code{outputs.pdf}, if any.}
}
\value{The data frame described under \code{\link{torvex_dif}}.}
\seealso{\code{\link{torvex_dif}}}
