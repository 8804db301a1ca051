# Waiting for a condition in the shell tests, with a limit instead of a fixed sleep.

# waitFor SECONDS COMMAND...: retries COMMAND every 0.1 s until it succeeds.
waitFor() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# waitForNot SECONDS COMMAND...: retries until COMMAND fails.
waitForNot() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do
        "$@" || return 0
        sleep 0.1
    done
    return 1
}
