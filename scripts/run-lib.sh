# Sourced by the demos and the run scripts (". "$root/scripts/run-lib.sh"") once they have set `name`
# (how the script names itself in what it says) and `root` (the project's folder): the one place for a
# run's folder, its local backend's start and wait, its traps and its clean-up, so a fix lands once.
# POSIX sh; every name it sets begins with run_ but the run folder's `out` and the build's `build`.
#
# Interrupts: Ctrl-C, a hang-up and SIGTERM (INT, HUP, TERM) are answered at every moment, each
# script's first line included (it sets traps of its own before it reads this file). A signal the
# terminal sends reaches the script's whole process group, so it also ends whatever program the script
# waits for, and the shell answers it once that program has ended. What a run made is given back in a
# shelter (run_sheltered) that no further signal cuts: a second Ctrl-C, or a SIGTERM right after the
# first, is ignored (or, at a run's normal end, noted) and the clean-up goes on.
build=${CORVO_BUILD_DIR:-$root/build}

# run_started_at PID: when the process PID started (clock ticks since boot; empty when there is
# none) into run_started. With its number it names one process: a number is given again once its
# process has ended and been reaped, and the backends and their watches are no children of the
# script's, which cannot hold their numbers.
run_started_at() {
    run_started=
    { read -r run_stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    set -- ${run_stat##*) }
    [ $# -lt 20 ] || eval 'run_started=${20}'
}
# run_signal PID STARTED: TERM to the process PID only while it is still the one that started at
# STARTED, never to one that took its number since.
run_signal() {
    [ -n "$2" ] || return 0
    run_started_at "$1"
    [ "$run_started" != "$2" ] || kill "$1" 2>/dev/null || true
}

# The clean-up steps, the last added first; each runs once, whatever ends the run. A step must do no
# harm when run again: a step cut before it began is.
run_steps=
run_on_end() {
    run_steps="$1
$run_steps"
}

# run_sheltered COMMAND...: runs COMMAND (a shell function or a program) to its end whatever signal
# comes meanwhile, in a subshell that ignores INT, HUP and TERM, as does all it starts; the script's
# own traps note the signal and answer it afterwards. A subshell ended by one before its first line
# ran (it had done nothing) runs again.
run_sheltered() {
    run_tries=0
    while :; do
        run_sheltered_status=0
        (
            trap '' HUP INT TERM
            "$@"
        ) || run_sheltered_status=$?
        case $run_sheltered_status in
        129 | 130 | 143)
            run_tries=$((run_tries + 1))
            [ "$run_tries" -ge 5 ] || continue
            ;;
        esac
        return "$run_sheltered_status"
    done
}

# run_get VARIABLE COMMAND...: VARIABLE=$(COMMAND...), sheltered as run_sheltered shelters; for where
# the traps only note a signal (bash may run a trap within eval, before the variable is set). Where a
# trap acts at once, a plain VARIABLE=$(trap '' HUP INT TERM; COMMAND...) finds the variable set.
run_get() {
    run_get_name=$1
    shift
    run_tries=0
    while :; do
        run_get_status=0
        eval "$run_get_name=\$(trap '' HUP INT TERM; \"\$@\")" || run_get_status=$?
        case $run_get_status in
        129 | 130 | 143)
            run_tries=$((run_tries + 1))
            [ "$run_tries" -ge 5 ] || continue
            ;;
        esac
        return "$run_get_status"
    done
}

# Runs the clean-up steps once, sheltered; a step that fails does not keep the others from running.
run_clean_up() {
    run_todo=$run_steps
    run_steps=
    [ -z "$run_todo" ] || run_sheltered eval "$run_todo" || true
}

# The end of a run: EXIT runs the clean-up; Ctrl-C, a hang-up or SIGTERM says one line, runs it and
# ends with 128 + the signal, whatever the program the script was waiting for made of the signal.
run_traps() {
    trap 'run_at_exit' EXIT
    trap 'run_interrupted 130' INT
    trap 'run_interrupted 129' HUP
    trap 'run_interrupted 143' TERM
}
run_at_exit() {
    run_exit_status=$?
    # A signal during this clean-up is answered once it is done: the run then ends as an interrupted
    # one, so the steps run again as for one (they do no harm when run again), with further signals
    # ignored as in run_interrupted.
    run_signal=
    run_note_interrupts
    run_again=$run_steps
    run_clean_up
    if [ -n "$run_signal" ]; then
        run_exit_status=$run_signal
        trap '' HUP INT TERM
        run_steps=$run_again
        run_clean_up
        run_say_interrupted "$run_signal"
        exit "$run_signal"
    fi
}
# A script whose start, when interrupted, keeps nothing (scripts/run, scripts/play) sets
# run_says_status: its line then gives the status and says so.
run_interrupted() {
    trap - EXIT
    run_exit_status=$1
    run_signal=$1
    # Further signals are ignored, not noted: a trap run within this one would leave $? at this
    # trap's starting status (dash), so a shelter the signal ended before its first line would pass
    # for one that ran its steps. Ignored here, they are ignored by each shelter from its start.
    trap '' HUP INT TERM
    run_clean_up
    run_say_interrupted "$1"
    exit "$1"
}
# A script run as a part of another (run_part) leaves the saying to that one, which says it for both:
# a part cut before its first line ran could say nothing.
run_say_interrupted() {
    [ -z "${CORVO_RUN_PART_OF:-}" ] || return 0
    if [ -n "${run_says_status:-}" ]; then
        echo "$name: interrupted (status $1); nothing was kept" >&2
    else
        echo "$name: interrupted" >&2
    fi
}

# run_part COMMAND...: runs a script of the project (play, another demo) as a part of this one: what
# it made it gives back itself, and an interrupt that ends it ends this run too, which says the line
# for both (the part, told so by CORVO_RUN_PART_OF, says none).
run_part() {
    run_signal=
    run_note_interrupts
    run_part_status=0
    CORVO_RUN_PART_OF=$name "$@" || run_part_status=$?
    run_traps
    case $run_part_status in
    129 | 130 | 143) run_interrupted "${run_signal:-$run_part_status}" ;;
    esac
    [ -z "$run_signal" ] || run_interrupted "$run_signal"
    [ "$run_part_status" -eq 0 ] || exit "$run_part_status"
}

# For a script that waits for the program to say where it stopped (scripts/play, scripts/run): Ctrl-C,
# a hang-up or SIGTERM only notes 128 + the signal in `run_signal` (the first one's), for the script's
# own end to report.
run_note_interrupts() {
    run_signal=${run_signal:-}
    trap 'run_signal=${run_signal:-130}' INT
    trap 'run_signal=${run_signal:-129}' HUP
    trap 'run_signal=${run_signal:-143}' TERM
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
# new folder under TMPDIR (corvo-PREFIX.XXXXXX, the prefix `run_prefix` or the name without "-demo");
# either way the folder as the system finds it, through no link, which the run then uses alone. A
# folder it made is given back at the end when the run left nothing in it, and after a failure or an
# interrupt when it holds no screenshot; one the user named keeps what the run wrote, and is given
# back only when the run made it and left nothing in it. The traps are set first, so an interrupt
# never leaves a folder half taken.
run_folder() {
    run_traps
    run_made=
    run_made_path=
    if [ -n "${1:-}" ]; then
        run_named=$1
        # A name beginning with '-' is a name: every command below takes it as one.
        case $run_named in -*) run_named=./$run_named ;; esac
        [ -e "$run_named" ] || [ -L "$run_named" ] || run_made=named
        run_on_end 'run_give_back_named'
        out=$("$root/scripts/own-folder" "$name" "$run_named") || exit $?
    else
        run_made=1
        run_on_end 'run_give_back_made'
        # Made in a shelter, so its name is known whenever an interrupt comes; one cut before mktemp
        # ran made nothing.
        run_made_path=$(
            trap '' HUP INT TERM
            mktemp -d "${TMPDIR:-/tmp}/corvo-${run_prefix:-${name%-demo}}.XXXXXX"
        ) || true
        [ -n "$run_made_path" ] || { echo "$name: cannot make a run folder under ${TMPDIR:-/tmp}" >&2; exit 1; }
        out=$("$root/scripts/own-folder" "$name" "$run_made_path") || exit $?
    fi
}
run_give_back_made() {
    # Cut while it was taken, the folder is known by the name mktemp gave it.
    run_made_path=${out:-${run_made_path:-}}
    [ -n "$run_made_path" ] && [ -d "$run_made_path" ] || return 0
    if [ "${run_exit_status:-0}" -ne 0 ] &&
        [ -z "$(find "$run_made_path" -name '*.png' -type f -print -quit)" ]; then
        rm -rf -- "$run_made_path"
    else
        run_give_back_empty "$run_made_path"
    fi
}
run_give_back_named() {
    # Cut while it was taken, the folder is known by the name it was given.
    [ "$run_made" = named ] && [ -d "${out:-$run_named}" ] || return 0
    run_give_back_empty "${out:-$run_named}"
}
# run_give_back_empty [FOLDER]: removes the run folder (or FOLDER) when it holds no more than its marker.
run_give_back_empty() {
    run_empty=${1:-${out:-}}
    [ -n "$run_empty" ] && [ -d "$run_empty" ] || return 0
    [ -z "$(ls -A -- "$run_empty" 2>/dev/null | grep -vx '.corvo-run-folder')" ] && rm -rf -- "$run_empty"
    return 0
}

# The app folder's home and the folders in it that a demo makes before the app's first start: private,
# as the app makes its own, so the app finds none open to others.
run_private_folders() {
    (umask 077 && mkdir -p -- "$@")
}

# The frames and sounds a run unpacked go with it; the app folder stays (a later start unpacks them
# again).
run_drop_unpacked_at_end() {
    run_home_to_drop=$1
    run_on_end '"$root/scripts/drop-unpacked" "$run_home_to_drop"'
}

# run_backend OUTPUT COMMAND...: starts a local backend that takes a port, gives its host:port on the
# descriptor it is handed (COMMAND is given --port-fd 3) once it listens and answers only then, and
# closes it; what it prints goes to OUTPUT (its complaints too, unless OUTPUT is /dev/null). Reads
# that descriptor until it closes, so only this run's own backend answers the wait, and no file that
# anyone else could write says where it listens. `run_host` is then its host:port. The backend ends
# with the run.
run_backend_pids=
run_backend_seconds=20
run_backend() {
    run_output=$1
    shift
    # Given its pid (and the backend's) as soon as it is known, whenever an interrupt comes.
    [ -n "${run_backend_started:-}" ] || run_on_end 'run_end_backends'
    run_backend_started=1
    run_backend_pids="$run_backend_pids ${run_said:-}"
    # The backend's pid, its watch's and its port, on the pipe, each a line of its own. The reading
    # shell is sheltered: one ended by an interrupt would leave the wait with only part of what was
    # said, and the trap with a backend and a watch it cannot name. The backend and the watch answer
    # TERM and HUP as any program does.
    if [ "$run_output" = /dev/null ]; then
        run_said=$(
            trap '' HUP INT TERM
            (
                trap - HUP TERM
                exec "$@" --port-fd 3 3>&1 >/dev/null </dev/null
            ) &
            run_started_at "$!"
            echo "pid $! $run_started"
            run_backend_watch "$!" "$run_started"
        )
    else
        run_said=$(
            trap '' HUP INT TERM
            (
                trap - HUP TERM
                exec "$@" --port-fd 3 3>&1 >"$run_output" 2>&1 </dev/null
            ) &
            run_started_at "$!"
            echo "pid $! $run_started"
            run_backend_watch "$!" "$run_started"
        )
    fi
    run_end_watch
    run_host=
    for run_word in $run_said; do
        case $run_word in
        127.0.0.1:[1-9] | 127.0.0.1:[1-9][0-9] | 127.0.0.1:[1-9][0-9][0-9] | 127.0.0.1:[1-9][0-9][0-9][0-9] | \
            127.0.0.1:[1-9][0-9][0-9][0-9][0-9])
            [ "${run_word#*:}" -gt 65535 ] || run_host=$run_word
            ;;
        esac
    done
    if [ -z "$run_host" ]; then
        [ ! -f "$run_output" ] || tail -n 3 "$run_output" >&2
        echo "$name: the local backend did not start" >&2
        exit 1
    fi
}
# run_backend_watch PID STARTED: the wait for a backend's port has a bound: one that neither says it
# nor ends within run_backend_seconds (20) is ended, which closes the descriptor the wait reads. The
# watch's sleep is given on the pipe ("watch PID STARTED") and ended once the wait is over, which ends
# the watch with no trap (a shell may miss a signal that comes as it begins to wait); neither then
# holds the pipe.
run_backend_watch() {
    (
        trap - HUP TERM
        sleep "$run_backend_seconds" 3>&- &
        run_started_at "$!"
        echo "watch $! $run_started" >&3
        exec 3>&-
        wait "$!" && run_signal "$1" "$2"
    ) </dev/null 3>&1 >/dev/null 2>&1 &
}
# run_signal_said KIND WORDS...: signals each process WORDS name as "KIND PID STARTED".
run_signal_said() {
    run_kind=$1
    shift
    while [ $# -ge 3 ]; do
        if [ "$1" = "$run_kind" ]; then
            run_signal "$2" "$3"
            shift 3
        else
            shift
        fi
    done
}
# Ends the watch of the last backend's start, if its wait was bounded by one.
run_end_watch() {
    run_signal_said watch ${run_said:-}
}
# Ends the backends started, the last one known by what it said.
run_end_backends() {
    run_end_watch
    run_signal_said pid $run_backend_pids ${run_said:-}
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
