# SPDX-License-Identifier: GPL-3.0-or-later
# Shared set-up of ./run and ./test: installs the Debian packages that are missing, then
# configures and builds into build/. Sourced, not run.

FOTOREEL_PACKAGES=(
    cmake g++ make pkg-config qt6-base-dev libmpv-dev libjpeg62-turbo-dev
    fonts-comic-neue fonts-liberation2
    ffmpeg xvfb xauth xdotool xclip x11-apps imagemagick dbus bindfs
    clang libfuzzer-14-dev
    libheif-dev
    zlib1g-dev
    libheif-examples
    qt6-image-formats-plugins
    libimage-exiftool-perl
    desktop-file-utils
    appstream
    lintian
    dpkg-dev
    file
    groff-base
    qt6-wayland
    weston
    libavformat-dev
    libavcodec-dev
    libswscale-dev
    libswresample-dev
    libavutil-dev
    qt6-translations-l10n
    qt6-gtk-platformtheme
    at-spi2-core
    python3-pyatspi
    xdg-utils
    librsvg2-bin
)

fotoreel_install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Please run:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
        >/dev/null
}

fotoreel_build() {
    local root=$1
    local flags=()
    [ -n "${CI:-}" ] && flags+=(-DFOTOREEL_WERROR=ON)
    if [ ! -f "$root/build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$root/build" "${flags[@]}" >/dev/null
    elif [ ${#flags[@]} -gt 0 ]; then
        cmake "$root/build" "${flags[@]}" >/dev/null
    fi
    cmake --build "$root/build" -j "$(nproc)" -- --no-print-directory
}
