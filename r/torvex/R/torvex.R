torvex_dif <- function(reference, focal, model, metric = NULL, D = NULL, matrices = FALSE,
                       fixed_c = NULL, covariances = NULL, A = NULL, K = NULL, method = NULL,
                       anchors = NULL, interval = NULL, adjust = NULL, alpha = NULL,
                       purify = NULL, criterion = NULL, match = NULL, title = NULL,
                       set = NULL) {
  s <- run_settings(model, metric = metric, D = D, matrices = matrices, fixed_c = fixed_c,
                    covariances = covariances, A = A, K = K, method = method,
                    anchors = anchors, interval = interval, adjust = adjust, alpha = alpha,
                    purify = purify, criterion = criterion, match = match, title = title,
                    set = set)
  r <- frame_columns(reference, "reference")
  f <- frame_columns(focal, "focal")
  result <- .torvex_frames(r$columns, r$labels, f$columns, f$labels, s$settings, s$arguments,
                           FALSE)
  raise(result)
  items_of(result)
}

torvex_link <- function(reference, focal, method, anchors = NULL, ...) {
  if (missing(method))
    stop("method is missing: give \"mean-mean\", \"mean-sigma\", \"haebara\" or ",
         "\"stocking-lord\"", call. = FALSE)
  s <- run_settings(method = method, anchors = anchors, ...)
  r <- frame_columns(reference, "reference")
  f <- frame_columns(focal, "focal")
  result <- .torvex_frames(r$columns, r$labels, f$columns, f$labels, s$settings, s$arguments,
                           TRUE)
  raise(result)
  link <- result$linking
  if (is.null(link)) link <- list(method = "given", rounds = NULL)
  link$A <- result$settings$A
  link$K <- result$settings$K
  structure(link, class = "torvex_link")
}

torvex_run <- function(job, set = NULL) {
  if (!is.character(job) || length(job) != 1L)
    stop("job must be the path of one job file", call. = FALSE)
  result <- .torvex_job(path.expand(job), as.character(set))
  raise(result)
  items_of(result)
}

# The items' data frame with the run's settings, A and K and linking as
# attributes.
items_of <- function(result) {
  items <- as.data.frame(result$items, stringsAsFactors = FALSE, optional = TRUE)
  attr(items, "settings") <- result$settings
  attr(items, "A") <- result$settings$A
  attr(items, "K") <- result$settings$K
  attr(items, "linking") <- result$linking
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
