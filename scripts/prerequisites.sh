# Sourced by the other scripts: installs what a fresh Debian machine lacks.
# As root it runs apt-get; otherwise it prints the command and stops.

zururedu_missing_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    echo "${missing[@]:-}"
}

# zururedu_require PKG... : installs the packages that are not there yet.
# Packages with an ":i386" suffix turn on the i386 architecture first.
zururedu_require() {
    local missing
    missing=$(zururedu_missing_packages "$@")
    [ -z "$missing" ] && return 0
    local needs_i386=no
    case " $missing " in *":i386 "*) needs_i386=yes ;; esac
    if [ "$(id -u)" != 0 ]; then
        echo "missing packages: $missing" >&2
        echo "install them as root with:" >&2
        [ "$needs_i386" = yes ] && echo "  dpkg --add-architecture i386 &&" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends $missing" >&2
        exit 1
    fi
    if [ "$needs_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    echo "installing: $missing" >&2
    apt-get update -q >&2
    # Recommends stay out: Wine's alone are some 250 packages (drivers, fonts,
    # media codecs) that no test uses.
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >&2
}

ZURUREDU_NATIVE_PACKAGES="cmake make g++ googletest"
# wine64 beside wine32: the Windows suite runs in a 64-bit prefix as well (WoW64).
# The posix thread model's compiler only: cmake/mingw-w64-i686.cmake names it.
# lld: lld-link makes the import library zururedu.lib and links a test host with it.
ZURUREDU_WINDOWS_PACKAGES="g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 wine64 lld"
# The Debian package and its checks: dpkg-shlibdeps and file for cpack,
# lintian, man and groff for the manual page, pkg-config for the install tests,
# lnav for the lnav formats (the ctest test lnav and the package test).
ZURUREDU_PACKAGE_PACKAGES="dpkg-dev file lintian man-db groff-base pkgconf lnav"

# zururedu_platforms: reads ZURUREDU_PLATFORMS, "linux" for the Linux tree
# only or "linux,windows" for both (the default), into ZURUREDU_WINDOWS=yes|no.
zururedu_platforms() {
    case "${ZURUREDU_PLATFORMS:-linux,windows}" in
        linux) ZURUREDU_WINDOWS=no ;;
        linux,windows | windows,linux) ZURUREDU_WINDOWS=yes ;;
        *)
            echo "ZURUREDU_PLATFORMS is \"linux\" or \"linux,windows\" (the default), not \"$ZURUREDU_PLATFORMS\"" >&2
            exit 2
            ;;
    esac
}

# zururedu_require_for_platforms: reads the platforms as zururedu_platforms
# does and installs what building and testing them needs.
zururedu_require_for_platforms() {
    zururedu_platforms
    local packages="$ZURUREDU_NATIVE_PACKAGES $ZURUREDU_PACKAGE_PACKAGES"
    [ "$ZURUREDU_WINDOWS" = yes ] && packages="$packages $ZURUREDU_WINDOWS_PACKAGES"
    zururedu_require $packages
}
