# The arguments of torvex_dif() and torvex_link() as the job keys of the
# command line, each a "key=value" setting with its value in TOML, named by
# the argument as the user wrote it (a fault of the setting names it).

toml_text <- function(x) {
  x <- enc2utf8(x)
  x <- gsub("\\", "\\\\", x, fixed = TRUE)
  x <- gsub("\"", "\\\"", x, fixed = TRUE)
  chars <- strsplit(x, "", fixed = TRUE)[[1]]
  codes <- vapply(chars, utf8ToInt, 0L)
  chars[codes < 32L | codes == 127L] <- sprintf("\\u%04X", codes[codes < 32L | codes == 127L])
  paste0("\"", paste(chars, collapse = ""), "\"")
}

toml_scalar <- function(x) {
  if (is.factor(x)) x <- as.character(x)
  if (is.character(x)) return(if (is.na(x)) "nan" else toml_text(x))
  if (is.logical(x)) return(if (is.na(x)) "nan" else if (x) "true" else "false")
  if (is.numeric(x)) {
    if (is.na(x) && !is.nan(x)) return("nan")
    return(sprintf("%.17g", as.double(x)))
  }
  stop("a setting must be a text, a number or TRUE or FALSE", call. = FALSE)
}

# A value of a key: an array for a vector (or list) of more than one
# element, or where the key takes an array.
toml_value <- function(x, array = FALSE) {
  if (is.list(x) || length(x) != 1L || array)
    return(paste0("[", paste(vapply(as.list(x), toml_scalar, ""), collapse = ", "), "]"))
  toml_scalar(x)
}

# One setting: the key, the value, and the argument that gave it.
setting <- function(key, value, argument, array = FALSE) {
  if (is.null(value)) return(NULL)
  list(setting = paste0(key, "=", toml_value(value, array)),
       argument = paste0(argument, " = ", paste(deparse(value), collapse = " ")))
}

# The job keys of a list argument (purify, criterion): each element by its
# name under the key's table.
table_settings <- function(table, values, argument, arrays = character()) {
  if (is.null(values)) return(list())
  if (!is.list(values) || is.null(names(values)) || any(names(values) == ""))
    stop(argument, " must be a list of named settings, such as list(",
         if (argument == "purify") "statistic = \"chi-square\"" else "points = 30", ")",
         call. = FALSE)
  lapply(names(values), function(n)
    setting(paste0(table, ".", n), values[[n]], paste0(argument, "$", n), n %in% arrays))
}

run_settings <- function(model, metric = NULL, D = NULL, matrices = FALSE, fixed_c = NULL,
                         covariances = NULL, A = NULL, K = NULL, method = NULL,
                         anchors = NULL, interval = NULL, adjust = NULL, alpha = NULL,
                         purify = NULL, criterion = NULL, match = NULL, title = NULL,
                         set = NULL) {
  if (missing(model)) stop("model is missing: give 1, 2 or 3 (or \"1PL\", \"2PL\", \"3PL\")",
                           call. = FALSE)
  purify_settings <- if (is.null(purify) || isFALSE(purify)) list()
    else if (isTRUE(purify)) list(setting("linking.purify.enabled", TRUE, "purify"))
    else c(list(setting("linking.purify.enabled", TRUE, "purify")),
           table_settings("linking.purify", purify, "purify"))
  all <- c(list(setting("model.parameters", model, "model"),
                setting("model.metric", metric, "metric"),
                setting("model.d", D, "D"),
                setting("model.matrices", matrices, "matrices"),
                setting("model.fixed_c", fixed_c, "fixed_c"),
                setting("model.covariances", covariances, "covariances"),
                setting("equating.a", A, "A"),
                setting("equating.k", K, "K"),
                setting("linking.method", method, "method"),
                setting("linking.anchors", anchors, "anchors", array = TRUE),
                setting("interval.theta", interval, "interval", array = TRUE),
                setting("linking.adjust", adjust, "adjust"),
                setting("linking.alpha", alpha, "alpha"),
                setting("match", match, "match"),
                setting("title", title, "title")),
           purify_settings,
           table_settings("linking.criterion", criterion, "criterion", arrays = "range"),
           lapply(as.character(set), function(s) list(setting = s, argument = s)))
  all <- Filter(Negate(is.null), all)
  list(settings = vapply(all, `[[`, "", "setting"),
       arguments = vapply(all, `[[`, "", "argument"))
}

# A data frame or matrix of item parameters as the C++ side reads it: its
# columns (factors as texts, logicals as numbers) and its row names, which
# are the labels unless they are R's automatic numbers.
frame_columns <- function(x, what) {
  if (is.matrix(x)) x <- as.data.frame(x, stringsAsFactors = FALSE)
  if (!is.data.frame(x))
    stop(what, " must be a data frame or a matrix of item parameters, one row per item",
         call. = FALSE)
  columns <- lapply(x, function(column) {
    if (is.factor(column)) as.character(column)
    else if (is.logical(column)) as.double(column)
    else column
  })
  names(columns) <- names(x)
  labels <- if (.row_names_info(x) > 0L) as.character(rownames(x)) else NULL
  list(columns = columns, labels = labels)
}

# Raises the run's faults as one R error and its warnings as R warnings,
# each with the command line's message (without its "torvex: ").
raise <- function(result) {
  if (length(result$faults) > 0L)
    stop(paste(result$faults, collapse = "\n"), call. = FALSE)
  for (w in result$warnings) warning(sub("^torvex: ", "", w), call. = FALSE)
}
