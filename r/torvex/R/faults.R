# The package's errors, one class for each kind of fault they hold:
# "torvex_input_error" (the data: a frame, a covariance matrix, a parameter
# file's content or its reading), "torvex_settings_error" (the arguments,
# the job file and its set = values), "torvex_output_error" (a result that
# could not be written) and "torvex_internal_error" (a fault of the package
# itself), each followed by "torvex_error", "error" and "condition", so that
# tryCatch() and withCallingHandlers() can tell them apart.  The condition
# also holds `faults`, its message's lines, and `kinds`, the kind of each.
fault_condition <- function(faults, kinds) {
  structure(class = c(unique(paste0("torvex_", kinds, "_error")), "torvex_error", "error",
                      "condition"),
            list(message = paste(faults, collapse = "\n"), call = NULL, faults = faults,
                 kinds = kinds))
}

# Raises one fault the R functions find themselves, of `kind`, its message
# the other arguments pasted together as stop() pastes them.
refuse <- function(kind, ...) {
  message <- paste(unlist(lapply(list(...), as.character)), collapse = "")
  stop(fault_condition(message, kind))
}

# Raises the run's faults as one R error and its warnings as R warnings,
# each with the command line's message (without its "torvex: ").
raise <- function(result) {
  if (length(result$faults) > 0L) stop(fault_condition(result$faults, result$kinds))
  for (w in result$warnings) warning(sub("^torvex: ", "", w), call. = FALSE)
}
