# Waiting for a condition in the shell tests, with a limit instead of a fixed sleep.

# A player these tests start looks unknown discs up at a port where nobody listens, never
# at the online services themselves.
export KORVA_MUSICBRAINZ_URL=${KORVA_MUSICBRAINZ_URL:-http://127.0.0.1:9}
export KORVA_GNUDB_URL=${KORVA_GNUDB_URL:-http://127.0.0.1:9/cddb.cgi}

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
