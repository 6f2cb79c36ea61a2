# What ./test and ./play share about Debian's packages (sourced, not run):
# which are missing, why each is wanted, and an install that says one line
# a step and keeps apt's own output in a log.

# Prints the packages of the arguments that are not installed, one a line.
missing_packages() {
  local p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || printf '%s\n' "$p"
  done
}

# Why a package is wanted, as the install says it.
package_reason() {
  case $1 in
    build-essential) echo "to compile the native game" ;;
    cmake) echo "to configure the builds" ;;
    ninja-build) echo "to run the builds" ;;
    pkg-config) echo "to find the libraries the builds use" ;;
    python3) echo "for the tools and the tests" ;;
    libsdl2-dev) echo "the native game's window, input and sound" ;;
    libx11-dev) echo "the few X11 calls the native game makes itself" ;;
    libxfixes-dev) echo "for the tests' reader of the cursor's image" ;;
    libxi-dev) echo "X input, which SDL reads the mouse through" ;;
    libpng-dev) echo "to write the contact sheet of the icons" ;;
    libfreetype-dev) echo "to draw the texts" ;;
    libfontconfig-dev) echo "to find the fonts" ;;
    fonts-dejavu-core | fonts-dejavu-extra) echo "faces the texts may be drawn in" ;;
    fonts-liberation) echo "Liberation Sans, the face of the game's texts" ;;
    libgtest-dev) echo "GoogleTest, for the unit and frame tests" ;;
    libbenchmark-dev) echo "Google Benchmark, for the benchmarks" ;;
    mingw-w64) echo "to build the Windows exe and compile the resource script" ;;
    wine | wine64) echo "to run the Windows exe in the tests" ;;
    python3-pil) echo "to read and write pictures" ;;
    python3-numpy) echo "to compare pictures" ;;
    python3-pytest) echo "to run the end-to-end tests" ;;
    python3-pefile) echo "to read the Windows exe's resources in the tests" ;;
    python3-selenium | chromium-driver) echo "to drive the browser in the tests" ;;
    xvfb) echo "a virtual X display for the game" ;;
    xdotool) echo "real mouse and key input in the virtual display" ;;
    imagemagick) echo "to take screenshots of the virtual display" ;;
    x11-utils) echo "to read windows' properties in the tests" ;;
    x11-xserver-utils) echo "xrandr, to change the virtual screen's size" ;;
    strace) echo "to see which X connections the game writes to" ;;
    openbox) echo "a window manager for the tests" ;;
    desktop-file-utils) echo "to check the desktop entry" ;;
    appstream) echo "to check the AppStream metadata" ;;
    dpkg-dev) echo "to make the .deb package" ;;
    lintian) echo "to check the .deb package" ;;
    devscripts) echo "hardening-check, to check the release build's hardening" ;;
    emscripten) echo "to build the browser version" ;;
    nodejs) echo "to run Emscripten and the page's script" ;;
    libstb-dev) echo "stb_truetype, the browser version's glyph rasteriser" ;;
    chromium) echo "the browser the browser version is tested in" ;;
    firefox-esr) echo "a second browser to test the browser version in" ;;
    clang) echo "for the undefined-behaviour build and the fuzz targets" ;;
    ffmpeg) echo "to write the match animation" ;;
    weston) echo "a Wayland compositor to test the game under" ;;
    xwayland) echo "X programs under the Wayland compositor" ;;
    nats-server | mosquitto) echo "a message broker for online play" ;;
    ccache) echo "to share compiles between build folders" ;;
    *) echo "for the builds or the tests" ;;
  esac
}

# How long to wait for another apt or dpkg to finish, in seconds.
APT_WAIT=1800

# True while another process holds one of apt's or dpkg's locks: apt takes
# them as POSIX locks, which /proc/locks lists by device (major:minor in
# hex) and inode.
package_manager_busy() {
  local f dev inode
  for f in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock; do
    dev=$(stat -c %d "$f" 2>/dev/null) && inode=$(stat -c %i "$f") || continue
    grep -q " $(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
      "$inode") " /proc/locks 2>/dev/null && return 0
  done
  return 1
}

# Waits while another package manager runs. apt-get waits for dpkg's lock by
# itself (DPkg::Lock::Timeout) but not for the lists' lock that update takes,
# so the wait is made here for both, and said.
wait_for_package_manager() {
  local waited=0
  package_manager_busy || return 0
  echo "  waiting for another package manager to finish (up to ${APT_WAIT}s)"
  while package_manager_busy && ((waited < APT_WAIT)); do
    sleep 5
    waited=$((waited + 5))
  done
}

# apt_install LOG PACKAGE...: installs the packages as root, a line for
# each with its reason, apt's own output into LOG; on a failure says so,
# names the log and shows its end.
apt_install() {
  local log=$1 p
  shift
  mkdir -p "$(dirname "$log")"
  : >"$log"
  echo "Installing what is missing (apt-get's output: $log):"
  export DEBIAN_FRONTEND=noninteractive
  wait_for_package_manager
  for p in "$@"; do
    echo "  $p, $(package_reason "$p")"
  done
  if ! apt-get -o DPkg::Lock::Timeout="$APT_WAIT" update -q >>"$log" 2>&1 ||
    ! apt-get -o DPkg::Lock::Timeout="$APT_WAIT" install -y -q "$@" >>"$log" 2>&1; then
    echo "The install failed; its end (the whole of it is in $log):" >&2
    tail -n 20 "$log" >&2
    return 1
  fi
}
