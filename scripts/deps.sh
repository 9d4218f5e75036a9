#!/usr/bin/env bash
# Installs the Debian packages the build (run) or the test suite (test) needs.
# As root it runs apt-get; otherwise it prints the line to run and stops.
set -euo pipefail
# The capture programs: FLTK for their dialogs, Xlib with XInput2 (keys),
# XFixes (the pointer) and XShm (the screen), XCB (the window tree in a few
# round trips); on Wayland libwayland (screencopy) and libdbus (the desktop
# portal's screenshot). The window of the DOS programs draws the PC's VGA
# font from console-data (read with zlib).
need=(g++ make cmake pkg-config libsdl2-dev libpng-dev libfltk1.3-dev
      libx11-dev libxi-dev libxfixes-dev libxext-dev libxcb1-dev console-data zlib1g-dev
      libwayland-dev libdbus-1-dev)
if [ "${1:-run}" = test ]; then
  # tmux, and kitty under Xvfb driven by xdotool, for the end-to-end tests; kitty
  # loads OpenGL (software rendering) and fontconfig at run time without
  # depending on them, so they and a font are named here. clang builds the fuzzers;
  # clang-format checks the layout of the sources. python3-mido reads the muz
  # tool's MIDI files apart from the library that wrote them. The mutation tool
  # (make mutate, and its own test) builds with ninja. ImageMagick's
  # convert is what the gx2 benchmark measures the picture tool against. xset
  # and setxkbmap set the key repeat and the layout of the test X server. mtools
  # and dosfstools' fsck.fat read the floppy images the drives write, apart
  # from the code that wrote them. openbox is the window manager the capture
  # tests run under; XTest types the keys of the capture benchmark.
  need+=(libgtest-dev libgmock-dev libbenchmark-dev tmux kitty xvfb xdotool x11-utils xauth
         x11-xserver-utils x11-xkb-utils
         libgl1-mesa-dri libfontconfig1 fonts-dejavu-core clang libclang-rt-14-dev clang-format
         python3-mido imagemagick ninja-build mtools dosfstools openbox
         libxtst-dev)
fi
if [ "${1:-run}" = test ] || [ "${1:-run}" = deb ]; then
  # The Debian package: cpack's dependency list (dpkg-shlibdeps, file), and the
  # tests' readers of what it holds: lintian, man and groff, bash completion.
  need+=(dpkg-dev file)
  [ "$1" = test ] && need+=(lintian man-db groff-base bash-completion)
fi
if [ "${1:-run}" = test ]; then
  # A headless Wayland desktop for the capture tests: sway with its
  # background painter, grim (the screenshot the tests compare against),
  # wtype (keys) and XWayland (the dialogs). sway refuses to run as root, so
  # as root the tests start it as an unprivileged user of their own. The
  # portal test runs xdg-desktop-portal in a session bus of its own, with
  # the wlroots backend (which needs PipeWire) and the GTK one.
  need+=(sway swaybg grim wtype xwayland dbus-bin dbus-daemon pipewire
         xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk)
  if [ "$(id -u)" -eq 0 ] && ! id zen-wayland >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin zen-wayland
  fi
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -q
apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
