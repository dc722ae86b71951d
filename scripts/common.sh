# Sourced by ./run, ./test and .ci/run. What these functions print goes to standard error.

cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_packages=(g++ cmake ninja-build libhbaapi-dev nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev
    libbenchmark-dev)

windows_packages=(g++-mingw-w64-i686-posix wine wine32:i386)

# install_missing PACKAGE...
install_missing() {
    local package missing=() as_root=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -qq -y --no-install-recommends "${missing[@]}"
} >&2 </dev/null

# install_windows_packages: what builds for 32-bit Windows and runs it. Wine's 32-bit half comes from the i386
# architecture, which is added first.
install_windows_packages() {
    local as_root=()
    ((EUID == 0)) || as_root=(sudo)
    dpkg --print-foreign-architectures | grep -qx i386 || "${as_root[@]}" dpkg --add-architecture i386
    install_missing "${build_packages[@]}" "${windows_packages[@]}"
} >&2 </dev/null

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" --log-level=WARNING
    cmake --build --preset "$preset" ${1:+--target "$@"}
} >&2 </dev/null
