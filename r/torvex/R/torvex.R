torvex_dif <- function(reference, focal, model, metric = NULL, D = NULL, matrices = NULL,
                       fixed_c = NULL, covariances = NULL, A = NULL, K = NULL, method = NULL,
                       anchors = NULL, interval = NULL, adjust = NULL, alpha = NULL,
                       purify = NULL, criterion = NULL, match = NULL, title = NULL,
                       set = NULL, reference_vcov = NULL, focal_vcov = NULL, threads = NULL,
                       group = NULL) {
  # One long table of every group: `group` names its column, `reference`
  # the reference's value, and the table is the other argument.
  if (!is.null(group))
    return(run_long_table(reference, if (missing(focal)) NULL else focal, group,
             reference_vcov, focal_vcov, threads = threads, model = model,
             metric = metric, D = D, matrices = matrices, fixed_c = fixed_c,
             covariances = covariances, A = A, K = K, method = method, anchors = anchors,
             interval = interval, adjust = adjust, alpha = alpha, purify = purify,
             criterion = criterion, match = match, title = title, set = set))
  # A list of focal frames: several focal groups, each against the reference.
  if (is_focal_list(focal))
    return(run_frame_groups(reference, focal, reference_vcov, focal_vcov,
             threads = threads, model = model,
             metric = metric, D = D, matrices = matrices, fixed_c = fixed_c,
             covariances = covariances, A = A, K = K, method = method, anchors = anchors,
             interval = interval, adjust = adjust, alpha = alpha, purify = purify,
             criterion = criterion, match = match, title = title, set = set))
  items_of(run_frames(reference, focal, reference_vcov, focal_vcov, link_only = FALSE,
             threads = threads, model = model,
             metric = metric, D = D, matrices = matrices, fixed_c = fixed_c,
             covariances = covariances, A = A, K = K, method = method, anchors = anchors,
             interval = interval, adjust = adjust, alpha = alpha, purify = purify,
             criterion = criterion, match = match, title = title, set = set))
}

# The run over two frames (and the groups' covariance matrices): every
# argument checked in R before the C++ side reads it.
run_frames <- function(reference, focal, reference_vcov, focal_vcov, link_only, matrices,
                       threads = NULL, ...) {
  threads <- thread_count(threads)
  r <- calibrated_inputs(reference, reference_vcov)
  f <- calibrated_inputs(focal, focal_vcov)
  reference <- r$frame
  reference_vcov <- r$vcov
  focal <- f$frame
  focal_vcov <- f$vcov
  rv <- vcov_matrix(reference_vcov, "reference_vcov")
  fv <- vcov_matrix(focal_vcov, "focal_vcov")
  # A covariance matrix is read with matrices, which it then implies.
  if (!is.null(rv) || !is.null(fv)) {
    if (isFALSE(matrices))
      refuse("settings", "matrices = FALSE, but ",
             if (!is.null(rv)) "reference_vcov" else "focal_vcov",
             " gives a covariance matrix, which is read only with matrices = TRUE")
    matrices <- TRUE
  }
  if (is.null(matrices)) matrices <- FALSE
  s <- run_settings(matrices = matrices, ...)
  r <- frame_columns(reference, "reference")
  f <- frame_columns(focal, "focal")
  result <- .torvex_frames(r, f, rv, fv, s, link_only, threads)
  raise(result)
  result
}

torvex_link <- function(reference, focal, method, anchors = NULL, ...,
                        reference_vcov = NULL, focal_vcov = NULL, matrices = NULL,
                        threads = NULL) {
  if (missing(method))
    refuse("settings", "method is missing: give \"mean-mean\", \"mean-sigma\", \"haebara\" or ",
           "\"stocking-lord\"")
  result <- run_frames(reference, focal, reference_vcov, focal_vcov, link_only = TRUE,
                       matrices = matrices, threads = threads, method = method,
                       anchors = anchors, ...)
  link <- result$linking
  if (is.null(link)) link <- list(method = "given", rounds = NULL)
  link$A <- result$settings$A
  link$K <- result$settings$K
  # The standard errors of A and K (with matrices), at the top as the help
  # page names them.
  se <- link$standard_errors
  link$se_A <- if (is.null(se)) NA_real_ else se$A
  link$se_K <- if (is.null(se)) NA_real_ else se$K
  structure(link, class = "torvex_link")
}

# One group's calibration by marginal maximum likelihood from a data frame of
# responses (persons by items, 0, 1 or NA): the parameters with their
# standard errors and statuses, the covariance matrix named as a covariance
# file's ("a.Q1", "b.Q1", ...) and the run's figures.  torvex_dif() takes
# the result in place of a frame of parameters and its vcov.
torvex_calibrate <- function(responses, model, metric = NULL, D = NULL, fixed_c = NULL,
                             weight = NULL, count = NULL, points = NULL, max_cycles = NULL,
                             covariance = NULL, set = NULL, threads = NULL,
                             categories = NULL, models = NULL) {
  if (missing(model)) stop("model is missing: give 1, 2 or 3 (or \"1PL\", \"2PL\", \"3PL\"), ",
                           "or \"GRM\", \"GPCM\", \"PCM\" with categories", call. = FALSE)
  threads <- thread_count(threads)
  check_argument(model, "model", "model")
  for (a in c("metric", "weight", "count", "covariance")) check_argument(get(a), a, "text")
  for (a in c("D", "points", "max_cycles")) check_argument(get(a), a, "number")
  check_argument(fixed_c, "fixed_c", "flag")
  check_argument(categories, "categories", "number")
  if (!is.null(set) && !(is.character(set) && !anyNA(set)))
    stop("set must be texts \"KEY = VALUE\", such as set = \"calibration.points = 21\"",
         call. = FALSE)
  # Items scored 0..m: every item under one polytomous model (with its
  # categories), or a frame of the items' models (item, model, categories).
  family <- is.character(model) && toupper(model) %in% c("GRM", "GPCM", "PCM")
  table <- NULL
  if (!is.null(models)) {
    if (!is.data.frame(models) || !all(c("item", "model", "categories") %in% names(models)))
      refuse("settings", "models must be a data frame with the columns item, model and categories")
    table <- tempfile(fileext = ".csv")
    on.exit(unlink(table), add = TRUE)
    utils::write.csv(models[c("item", "model", "categories")], table, row.names = FALSE)
  }
  s <- Filter(Negate(is.null), c(
    list(setting(if (family) "model.family" else "model.parameters", model, "model"),
         setting("calibration.categories", categories, "categories"),
         setting("calibration.models", table, "models"),
         setting("model.metric", metric, "metric"),
         setting("model.d", D, "D"),
         setting("model.fixed_c", fixed_c, "fixed_c"),
         setting("calibration.points", points, "points"),
         setting("calibration.max_cycles", max_cycles, "max_cycles"),
         setting("calibration.covariance", covariance, "covariance")),
    lapply(enc2utf8(as.character(set)), function(s) list(text = s, argument = s))))
  r <- frame_columns(responses, "responses")
  result <- .torvex_calibrate(r, s, if (is.null(weight)) "" else weight,
                              if (is.null(count)) "" else count, threads)
  raise(result)
  result$faults <- NULL
  result$parameters <- as.data.frame(result$parameters, stringsAsFactors = FALSE)
  structure(result, class = "torvex_calibration")
}

print.torvex_calibration <- function(x, ...) {
  cat("TORVEX calibration: ", x$status, " after ", x$cycles, " cycles, ", x$persons,
      " persons, log-likelihood ", format(x$log_likelihood, digits = 8), "\n", sep = "")
  print(x$parameters, ...)
  invisible(x)
}

# A calibration stands for a frame of parameters and its covariance matrix.
calibrated_inputs <- function(x, vcov) {
  if (!inherits(x, "torvex_calibration")) return(list(frame = x, vcov = vcov))
  if (isTRUE(x$polytomous))  # its variances and covariances in the table's columns
    return(list(frame = x$parameters[setdiff(names(x$parameters), c("se_a", "status"))], vcov = vcov))
  list(frame = x$parameters[intersect(c("label", "a", "b", "c"), names(x$parameters))],
       vcov = if (is.null(vcov)) x$vcov else vcov)
}

torvex_run <- function(job, set = NULL, write = FALSE, threads = NULL, pdf = NULL) {
  if (!is.character(job) || length(job) != 1L || is.na(job))
    refuse("settings", "job must be the path of one job file")
  if (!is.null(set) && !(is.character(set) && !anyNA(set)))
    refuse("settings", "set must be texts \"KEY = VALUE\", such as set = \"linking.alpha = 0.01\"")
  check_argument(write, "write", "flag")
  check_argument(pdf, "pdf", "text")
  if (!is.null(pdf) && !write)
    refuse("settings", "pdf = \"", pdf, "\" is an output: give write = TRUE to write it")
  set <- c(as.character(set), pdf_setting(pdf))
  result <- .torvex_job(path.expand(job), set, write, thread_count(threads))
  raise(result)
  items_of(result)
}

# The pdf argument as the job key outputs.pdf (the HTML page printed by
# headless Chromium), its path from R's working directory, as a TOML text.
pdf_setting <- function(pdf) {
  if (is.null(pdf)) return(character())
  path <- file.path(normalizePath(dirname(path.expand(pdf)), mustWork = FALSE), basename(pdf))
  paste0("outputs.pdf = \"", gsub("([\"\\\\])", "\\\\\\1", path), "\"")
}

# The threads argument as the library takes it: 0 for NULL (the CPUs the
# process may use: its affinity mask and cgroup quota), else 1 to 1024.
thread_count <- function(threads) {
  if (is.null(threads)) return(0L)
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) ||
      threads != round(threads) || threads < 1 || threads > 1024)
    refuse("settings", "threads must be one whole number from 1 to 1024, or NULL for the CPUs ",
           "the process may use")
  as.integer(threads)
}

# The items' data frame with the run's settings, A and K with their
# standard errors, DTF and the DFIT settings, the replication settings and
# linking and the threads it was computed on as attributes.
RESULT_ATTRIBUTES <- c("settings", "A", "K", "se_A", "se_K", "DTF", "dfit", "replication",
                       "linking", "threads", "columns")

items_of <- function(result) {
  items <- as.data.frame(result$items, stringsAsFactors = FALSE, optional = TRUE)
  se <- result$linking$standard_errors
  attr(items, "settings") <- result$settings
  attr(items, "A") <- result$settings$A
  attr(items, "K") <- result$settings$K
  attr(items, "se_A") <- if (is.null(se)) NA_real_ else se$A
  attr(items, "se_K") <- if (is.null(se)) NA_real_ else se$K
  attr(items, "DTF") <- result$dfit$DTF
  attr(items, "dfit") <- result$dfit
  attr(items, "replication") <- result$replication
  attr(items, "linking") <- result$linking
  attr(items, "threads") <- result$threads
  attr(items, "columns") <- names(items)
  class(items) <- c("torvex", "data.frame")
  items
}

# Rows (and columns) of a result keep its attributes while the methods'
# columns are there; otherwise the subset is a plain data frame.
`[.torvex` <- function(x, ...) {
  y <- NextMethod()
  if (!is.data.frame(y)) return(y)
  if (all(c("number", "label", "reference_b", "focal_b_equated") %in% names(y))) {
    for (a in RESULT_ATTRIBUTES) attr(y, a) <- attr(x, a)
    class(y) <- class(x)
  } else {
    class(y) <- setdiff(class(y), "torvex")
  }
  y
}
