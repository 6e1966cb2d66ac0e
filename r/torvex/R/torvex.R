torvex_dif <- function(reference, focal, model, metric = NULL, D = NULL, matrices = FALSE,
                       fixed_c = NULL, covariances = NULL, A = NULL, K = NULL, method = NULL,
                       anchors = NULL, interval = NULL, adjust = NULL, alpha = NULL,
                       purify = NULL, criterion = NULL, match = NULL, title = NULL,
                       set = NULL, threads = NULL) {
  s <- run_settings(model, metric = metric, D = D, matrices = matrices, fixed_c = fixed_c,
                    covariances = covariances, A = A, K = K, method = method,
                    anchors = anchors, interval = interval, adjust = adjust, alpha = alpha,
                    purify = purify, criterion = criterion, match = match, title = title,
                    set = set)
  r <- frame_columns(reference, "reference")
  f <- frame_columns(focal, "focal")
  result <- .torvex_frames(r$columns, r$labels, f$columns, f$labels, s$settings, s$arguments,
                           FALSE, thread_count(threads))
  raise(result)
  items_of(result)
}

torvex_link <- function(reference, focal, method, anchors = NULL, threads = NULL, ...) {
  if (missing(method))
    stop("method is missing: give \"mean-mean\", \"mean-sigma\", \"haebara\" or ",
         "\"stocking-lord\"", call. = FALSE)
  s <- run_settings(method = method, anchors = anchors, ...)
  r <- frame_columns(reference, "reference")
  f <- frame_columns(focal, "focal")
  result <- .torvex_frames(r$columns, r$labels, f$columns, f$labels, s$settings, s$arguments,
                           TRUE, thread_count(threads))
  raise(result)
  link <- result$linking
  if (is.null(link)) link <- list(method = "given", rounds = NULL)
  link$A <- result$settings$A
  link$K <- result$settings$K
  structure(link, class = "torvex_link")
}

torvex_run <- function(job, set = NULL, threads = NULL) {
  if (!is.character(job) || length(job) != 1L)
    stop("job must be the path of one job file", call. = FALSE)
  result <- .torvex_job(path.expand(job), as.character(set), thread_count(threads))
  raise(result)
  items_of(result)
}

# The threads argument as the library takes it: 0 for NULL (the CPUs the
# process may use: its affinity mask and cgroup quota), else 1 to 1024.
thread_count <- function(threads) {
  if (is.null(threads)) return(0L)
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) ||
      threads != round(threads) || threads < 1 || threads > 1024)
    stop("threads must be one whole number from 1 to 1024, or NULL for the CPUs ",
         "the process may use", call. = FALSE)
  as.integer(threads)
}

# The items' data frame with the run's settings, A and K, linking and the
# threads it was computed on as attributes.
items_of <- function(result) {
  items <- as.data.frame(result$items, stringsAsFactors = FALSE, optional = TRUE)
  attr(items, "settings") <- result$settings
  attr(items, "A") <- result$settings$A
  attr(items, "K") <- result$settings$K
  attr(items, "linking") <- result$linking
  attr(items, "threads") <- result$threads
  class(items) <- c("torvex", "data.frame")
  items
}

# Rows (and columns) of a result keep its attributes while the methods'
# columns are there; otherwise the subset is a plain data frame.
`[.torvex` <- function(x, ...) {
  y <- NextMethod()
  if (!is.data.frame(y)) return(y)
  if (all(c("number", "label", "reference_b", "focal_b_equated") %in% names(y))) {
    for (a in c("settings", "A", "K", "linking")) attr(y, a) <- attr(x, a)
    class(y) <- class(x)
  } else {
    class(y) <- setdiff(class(y), "torvex")
  }
  y
}
