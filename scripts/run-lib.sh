# Sourced by the demos and the run scripts (". "$root/scripts/run-lib.sh"") once they have set `name`
# (how the script names itself in what it says) and `root` (the project's folder): the one place for a
# run's folder, its local backend's start and wait, its traps and its clean-up, so a fix lands once.
# POSIX sh; every name it sets begins with run_ but the run folder's `out` and the build's `build`.
build=${CORVO_BUILD_DIR:-$root/build}

# The clean-up steps, the last added first; each runs once, whatever ends the run.
run_steps=
run_on_end() {
    run_steps="$1
$run_steps"
}
run_clean_up() {
    run_todo=$run_steps
    run_steps=
    eval "$run_todo"
}

# The end of a run: EXIT runs the clean-up; Ctrl-C, a hang-up or SIGTERM says one line, runs it and
# ends with 128 + the signal, whatever the program the script was waiting for made of the signal.
run_traps() {
    trap 'run_clean_up' EXIT
    trap 'run_interrupted 130' INT
    trap 'run_interrupted 129' HUP
    trap 'run_interrupted 143' TERM
}
# A script whose start, when interrupted, keeps nothing (scripts/run as it builds) sets run_says_status:
# its line then gives the status and says so.
run_interrupted() {
    trap - EXIT INT HUP TERM
    if [ -n "${run_says_status:-}" ]; then
        echo "$name: interrupted (status $1); nothing was kept" >&2
    else
        echo "$name: interrupted" >&2
    fi
    run_clean_up
    exit "$1"
}

# run_part COMMAND...: runs a script that says on its own when it is interrupted (play, another demo):
# ended by a signal, the run ends with its status without a second line; a signal it did not answer
# so is answered here.
run_part() {
    run_note_interrupts
    run_part_status=0
    "$@" || run_part_status=$?
    run_traps
    case $run_part_status in
    129 | 130 | 143)
        trap - EXIT INT HUP TERM
        run_clean_up
        exit "$run_part_status"
        ;;
    esac
    [ -z "$run_signal" ] || run_interrupted "$run_signal"
    [ "$run_part_status" -eq 0 ] || exit "$run_part_status"
}

# For a script that waits for the program to say where it stopped (scripts/play, scripts/run): Ctrl-C,
# a hang-up or SIGTERM only notes 128 + the signal in `run_signal`, for the script's own end to report.
run_note_interrupts() {
    run_signal=
    trap 'run_signal=130' INT
    trap 'run_signal=129' HUP
    trap 'run_signal=143' TERM
}

# run_stamp notes the screenshots the run folder holds at this run's start, so that what an earlier run
# left there is never listed as this run's; run_new_screenshots [find options] lists those not noted.
# A file is known by its name and inode, never by its time compared with another file's: two writes
# within one tick of a coarse file clock carry the same time. The app writes a screenshot aside and
# renames it into place, so even one of an earlier name is a new inode.
run_listing() {
    find "$out" "$@" -name '*.png' -type f -printf '%i %p\n'
}
run_stamp() {
    run_listing >"$out/.corvo-run-started"
}
run_new_screenshots() {
    run_listing "$@" | { grep -vxF -f "$out/.corvo-run-started" || true; } | sed 's/^[0-9]* //'
}

# run_folder [FOLDER]: `out` is FOLDER taken as the script's run folder (scripts/own-folder), else a
# new folder under TMPDIR (corvo-PREFIX.XXXXXX, the prefix `run_prefix` or the name without "-demo"), given back at the end when the run left nothing in it. The traps are set
# first, so an interrupt never leaves a folder half taken.
run_folder() {
    run_traps
    if [ -n "${1:-}" ]; then
        out=$1
        # A name beginning with '-' is a name: every command below takes it as one.
        case $out in -*) out=./$out ;; esac
        "$root/scripts/own-folder" "$name" "$out" || exit $?
    else
        run_on_end 'run_give_back_empty'
        # An interrupt while the folder is made is answered once its name is known, so it goes too.
        run_note_interrupts
        out=$(mktemp -d "${TMPDIR:-/tmp}/corvo-${run_prefix:-${name%-demo}}.XXXXXX") || true
        run_traps
        [ -z "$run_signal" ] || run_interrupted "$run_signal"
        [ -n "$out" ] || { echo "$name: cannot make a run folder under ${TMPDIR:-/tmp}" >&2; exit 1; }
        "$root/scripts/own-folder" "$name" "$out" || exit $?
    fi
    out=$(cd "$out" && pwd)
}
run_give_back_empty() {
    [ -n "${out:-}" ] && [ -d "$out" ] || return 0
    [ -z "$(ls -A -- "$out" 2>/dev/null | grep -vx '.corvo-run-folder')" ] && rm -rf -- "$out"
    return 0
}

# The frames and sounds a run unpacked go with it; the app folder stays (a later start unpacks them
# again).
run_drop_unpacked_at_end() {
    run_home_to_drop=$1
    run_on_end '"$root/scripts/drop-unpacked" "$run_home_to_drop"'
}

# run_backend OUTPUT COMMAND...: starts a local backend that takes a port, writes its host:port into
# $out/port once it listens (COMMAND is given --port-file; it writes the file aside and renames it) and
# answers only then; what it prints goes to OUTPUT (its complaints too, unless OUTPUT is /dev/null).
# Waits for that port file (20 s at most) or for the backend's end, whichever comes first, so only this
# run's own backend answers the wait; the run folder is the user's alone (scripts/own-folder), so no
# one else writes that file. `run_host` is then its host:port. The backend ends with the run.
run_backend() {
    run_output=$1
    shift
    if [ ! -L "$out/port" ] && [ -e "$out/port" ] && [ ! -f "$out/port" ]; then
        run_what=something
        [ ! -d "$out/port" ] || run_what="a folder"
        echo "$name: $out/port is $run_what in the way of the local backend's port file; remove it" >&2
        exit 1
    fi
    rm -f "$out/port"
    if [ "$run_output" = /dev/null ]; then
        "$@" --port-file "$out/port" >/dev/null &
    else
        "$@" --port-file "$out/port" >"$run_output" 2>&1 &
    fi
    run_backend_pid=$!
    run_on_end 'kill "$run_backend_pid" 2>/dev/null || true'
    run_waited=0
    while [ ! -s "$out/port" ]; do
        if ! kill -0 "$run_backend_pid" 2>/dev/null; then
            wait "$run_backend_pid" 2>/dev/null || true
            [ ! -f "$run_output" ] || tail -n 3 "$run_output" >&2
            echo "$name: the local backend did not start" >&2
            exit 1
        fi
        run_waited=$((run_waited + 1))
        if [ "$run_waited" -gt 200 ]; then
            echo "$name: the local backend did not start within 20 s" >&2
            exit 1
        fi
        sleep 0.1
    done
    run_host=$(cat "$out/port")
    case $run_host in
    127.0.0.1:[1-9] | 127.0.0.1:[1-9][0-9] | 127.0.0.1:[1-9][0-9][0-9] | 127.0.0.1:[1-9][0-9][0-9][0-9] | \
        127.0.0.1:[1-9][0-9][0-9][0-9][0-9]) [ "${run_host#*:}" -le 65535 ] && return 0 ;;
    esac
    echo "$name: the local backend's port file holds no port of 127.0.0.1 ($out/port)" >&2
    exit 1
}

# run_port_setting NAME: the port the setting NAME asks for, 0 (any free one) when it is not set; a
# port outside 1-65535 is refused, naming it.
run_port_setting() {
    eval "run_asked=\${$1:-}"
    if [ -z "$run_asked" ]; then
        echo 0
        return 0
    fi
    case $run_asked in
    *[!0-9]* | ?????*?) ;;
    *)
        if [ "$run_asked" -ge 1 ] && [ "$run_asked" -le 65535 ]; then
            echo "$run_asked"
            return 0
        fi
        ;;
    esac
    echo "$name: $1 must be a port from 1 to 65535 (got $run_asked)" >&2
    return 2
}

# The first start's answers on the tablet, for demos that run a first start before their script.
run_first_start_script() {
    printf '1 tap 514 583 # OK to the microphone question\n2 drag 384 480 384 20 0.5 # an adult year of birth\n3 tap 384 669\n4.5 tap 508 617 # NO to Child Mode\n10 quit\n' >"$1"
}
