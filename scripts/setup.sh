# Sourced by the scripts: installs the Debian packages they need and
# configures their build trees.

# Installs the Debian packages named that are not installed yet (as root,
# with apt-get).
install_missing_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
    fi
}

# Configures a build tree, by default with ninja and the mold linker (the
# packages ninja-build and mold): configure_tree BUILD [CMAKE OPTION...]
# A tree configured before keeps its generator, which CMake cannot change.
configure_tree() {
    local build=$1 generator=(-G Ninja)
    shift
    [ -f "$build/CMakeCache.txt" ] && generator=()
    cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=mold "$@"
}
