#!/usr/bin/env bash
# The page read by Orca: an X display, a D-Bus session and a home of this run's own, speech
# through speech-dispatcher and espeak-ng to a null sound device, and Orca's debug log as the
# transcript of what it said (tests/web/orca/drive.mjs walks the page and checks it).
#   tests/web/orca/run_orca.sh [firefox|chromium]...   (both when none is named)
# Needs Debian's orca, speech-dispatcher, speech-dispatcher-espeak-ng, espeak-ng, at-spi2-core,
# dbus, xvfb, xdotool, firefox-esr and chromium, the site (tools/web build) and the pinned node.
# The transcripts stay in build-web/orca/.
set -euo pipefail
cd "$(dirname "$0")/../../.."
qav_script=tests/web/orca/run_orca.sh
. tools/lib.sh
qav_node_env

browsers=("$@")
((${#browsers[@]})) || browsers=(firefox chromium)
site=${QAV_WEB_SITE:-$PWD/build-web/site}
[ -f "$site/index.html" ] || qav_die "no site in $site: build it with tools/web build"
out=$PWD/build-web/orca
mkdir -p "$out"

work=$(mktemp -d)
xvfb=""
# shellcheck disable=SC2317 # run by the trap below
cleanup() {
  # Orca's speech-dispatcher outlives the D-Bus session it was started in.
  local pid
  while read -r pid; do
    kill "$(cat "$pid")" 2>/dev/null || true
  done < <(find "$work" -name speech-dispatcher.pid 2>/dev/null)
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the machine's own settings or sessions: a home, runtime and config of this run's.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME/speech-dispatcher"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Orca's log line by line (tests/web/orca/usercustomize.py), in the home's own Python folder.
user_site=$(python3 -c 'import site; print(site.getusersitepackages())')
mkdir -p "$user_site"
cp tests/web/orca/usercustomize.py "$user_site/"
# Sound goes nowhere: ALSA's null device, which takes the samples as fast as they come.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'EOF'
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
Include "/etc/speech-dispatcher/clients/*.conf"
EOF

# The first free display, as the X server itself tells it.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 -u "$displayfd" display || qav_die "Xvfb did not start"
export DISPLAY=:$display

status=0
for browser in "${browsers[@]}"; do
  # Each browser in a D-Bus session of its own, with its own accessibility bus and Orca; the
  # whole walk is bounded.
  timeout 240 dbus-run-session -- node tests/web/orca/drive.mjs --browser "$browser" \
    --site "$site" --out "$out" || status=1
done
exit "$status"
