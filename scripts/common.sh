# Sourced by ./run, ./test, .ci/run and the scripts. What these functions print goes to standard error, but for the
# lines of text_lines.

cd "$(dirname "${BASH_SOURCE[0]}")/.."

# A command that stops a script says so: which, where, and how it ended. Functions, subshells and command
# substitutions stop at a failure too, and each one that a failure stops says so on its way out.
shopt -s inherit_errexit
set -o errtrace
trap 'report_stop "$?" "${PIPESTATUS[*]}" "$BASH_COMMAND" "${BASH_SOURCE[0]}" "$LINENO"' ERR

# ending STATUS: how a command ended, a signal by its name. A status above 128 is a signal's only if the signal exists:
# "exit 255" gives 255 too.
ending() {
    local name
    if (($1 > 128)) && name=$(kill -l "$(($1 - 128))" 2>/dev/null); then
        echo "signal $name (status $1)"
    else
        echo "status $1"
    fi
}

# report_stop STATUS PIPE-STATUSES COMMAND FILE LINE
report_stop() {
    local statuses each endings=""
    read -ra statuses <<<"$2"
    if ((${#statuses[@]} > 1)); then
        for each in "${statuses[@]}"; do
            endings+="${endings:+, }$(ending "$each")"
        done
        printf '%s:%s: the pipeline that ends in "%s" stopped; its commands ended with %s\n' "$4" "$5" "$3" "$endings"
    else
        printf '%s:%s: "%s" stopped with %s\n' "$4" "$5" "$3" "$(ending "$1")"
    fi >&2
}

# text_lines FILE lf|crlf: the lines of the text file FILE, each ended with LF. Every line of FILE, the last too, must
# end with LF, or with CR LF as Windows writes a text, and a CR LF becomes LF; an empty file is no text. Otherwise it
# prints nothing and fails, saying why. It doesn't rely on errexit, which is off where a caller tests it.
text_lines() {
    local file=$1 ending=$2 bare first
    if [[ ! -s $file ]]; then
        echo "$file is empty" >&2
        return 1
    fi
    if [[ $(tail -c 1 "$file" | od -An -tx1 | tr -d ' \n') != 0a ]]; then
        echo "$file: its last line has no line end" >&2
        return 1
    fi
    if [[ $ending == lf ]]; then
        cat "$file"
        return
    fi
    bare=$(grep -acv $'\r$' "$file") || true
    if ((bare > 0)); then
        # Of a long line, its start. A CR is shown as \r, since a terminal would hide it.
        first=$(grep -anv -m 1 $'\r$' "$file" | cut -c 1-160 | sed 's/\r/\\r/g') || true
        printf '%s: %d of %d lines end with LF alone, not CR LF; the first, line %s: %s\n' "$file" "$bare" \
            "$(wc -l <"$file")" "${first%%:*}" "${first#*:}" >&2
        return 1
    fi
    sed 's/\r$//' "$file"
}

build_packages=(g++ cmake ninja-build libhbaapi-dev nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev
    libbenchmark-dev)

windows_packages=(g++-mingw-w64-i686-posix wine wine32:i386)

# The locks of apt and dpkg. Each is a record lock (fcntl), which flock(1) neither sees nor waits for. On a fresh
# machine the system's own upgrades hold them for the first minutes.
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# How long, in seconds, install_missing waits for another package manager.
apt_wait=300

# lock_holder FILE: "process PID (NAME)" of the process that holds a record lock on FILE; it fails when none does.
# /proc/locks names the file by its device, in hexadecimal, and its inode.
lock_holder() {
    local major minor inode pid
    read -r major minor inode < <(stat -c '%Hd %Ld %i' "$1" 2>/dev/null) || return 1
    pid=$(awk -v file="$(printf '%02x:%02x:%d' "$major" "$minor" "$inode")" \
        '$2 == "POSIX" && $6 == file { print $5; exit }' /proc/locks)
    [[ -n $pid ]] || return 1
    echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
}

# wait_for_apt DEADLINE: waits until no other process holds one of apt_locks, saying which lock it waits for and who
# holds it. If one is still held at DEADLINE, a value of SECONDS, it says so and fails.
wait_for_apt() {
    local deadline=$1 start=$SECONDS lock holder waiting=""
    while :; do
        for lock in "${apt_locks[@]}"; do
            holder=$(lock_holder "$lock") && break
        done
        [[ -n $holder ]] || break
        if ((SECONDS >= deadline)); then
            echo "Gave up waiting for $lock after $((SECONDS - start)) s: $holder still holds it"
            return 1
        fi
        if [[ $waiting != "$lock $holder" ]]; then
            echo "Waiting for $lock, which $holder holds (giving up in $((deadline - SECONDS)) s)"
            waiting="$lock $holder"
        fi
        sleep 1
    done
    [[ -z $waiting ]] || echo "Apt's locks are free after $((SECONDS - start)) s"
}

# install_missing PACKAGE...: installs those that are missing, after any other package manager has finished. apt-get
# waits for dpkg's locks itself, if told to, but apt-get update never waits for the lock of the lists. It stops at the
# first step that fails, and fails; it doesn't rely on errexit, which is off where a caller tests it.
install_missing() {
    local package missing=() as_root=() deadline
    for package in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}"
    deadline=$((SECONDS + apt_wait))
    wait_for_apt "$deadline" || return
    "${as_root[@]}" apt-get update -qq || return
    # Another package manager may take the locks again between the two commands, or just before the second.
    wait_for_apt "$deadline" || return
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -qq -y --no-install-recommends \
        -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 1)) "${missing[@]}"
} >&2 </dev/null

# install_windows_packages: what builds for 32-bit Windows and runs it. Wine's 32-bit half comes from the i386
# architecture, which is added first.
install_windows_packages() {
    local as_root=()
    ((EUID == 0)) || as_root=(sudo)
    grep -qx i386 <<<"$(dpkg --print-foreign-architectures)" || "${as_root[@]}" dpkg --add-architecture i386 || return
    install_missing "${build_packages[@]}" "${windows_packages[@]}"
} >&2 </dev/null

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" --log-level=WARNING || return
    cmake --build --preset "$preset" ${1:+--target "$@"}
} >&2 </dev/null
