# Sourced by the window tests: starts the packaged quorvane.exe under Wine on
# the current X display and waits for its window.
#
# start_window WINE PACKAGE_FOLDER sets `title` (the window's title), `pid`
# (the Wine process, killed when the calling script exits) and `window` (its
# X window), then waits for the first layout to settle. Exits the calling
# script with a message when the program ends or no window appears within
# 60 seconds.
start_window() {
  local wine=$1 package=$2 version
  version=$(basename "$package" | sed -n 's/^Quorvane-\([0-9.]*\)-win64$/\1/p')
  title="Quorvane工具 v$version"
  "$wine" "$package/quorvane.exe" >/dev/null 2>&1 &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  window=""
  for _ in $(seq 1 120); do
    window=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "quorvane.exe 已退出，窗口未出现"
      exit 1
    fi
    sleep 0.5
  done
  if [[ -z "$window" ]]; then
    echo "60 秒内没有标题为「$title」的窗口"
    exit 1
  fi
  # Let the first layout and the bring-to-front sequence finish.
  sleep 3
}
