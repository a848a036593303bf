#!/usr/bin/env bash
# tmux answers the start-up probe as a UTF-8 terminal whatever terminal shows its pane. The
# program asks tmux about the terminals that show it (its clients): Unicode where each takes
# UTF-8, the locale's rule where one does not (here C: the line-drawing set and stand-ins, no
# '_' for every umlaut and shade). Also under sudo, which drops TMUX from the environment.
# The client is a tmux client of its own, started in a pane of a second server with the
# locale that decides whether tmux takes it for a UTF-8 terminal.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
e2e_require tmux
demo="$build/tests/uidemo"
[ "$(id -u)" -eq 0 ] && e2e_require sudo

OUTER="e2e-$$-$RANDOM-outer"
outer() { tmux -L "$OUTER-$E2E_RUN" "$@"; }
trap 'outer kill-server 2>/dev/null; e2e_cleanup' EXIT  # each run ends its own outer server

# run DESCRIPTION CLIENT-LOCALE UNICODE(yes|no) [sudo]
run() {
  local what=$1 client=$2 unicode=$3 via=${4:-}
  local program=(env LC_ALL=C LC_CTYPE=C LANG=C "$demo")
  rm -f "$E2E_TMP/go"
  [ "$via" == sudo ] && program=(sudo "${program[@]}")
  # The program starts once the client is attached, so that tmux has a client to tell of.
  # shellcheck disable=SC2016 # "$@" is the inner shell's
  e2e_start TERM=screen sh -c 'until [ -e go ]; do sleep 0.02; done; exec "$@"' wait "${program[@]}"
  # 26 rows: the outer status line leaves the inner client 80x25.
  outer -f /dev/null new-session -d -x 80 -y 26 \
    "env -u TMUX LC_ALL=$client LC_CTYPE=$client LANG=$client tmux -L $E2E_SOCK attach"
  local deadline=$((SECONDS + 5))
  until [ -n "$(tm list-clients -F '#{client_utf8}' 2>/dev/null)" ] || [ $SECONDS -ge $deadline ]; do
    sleep 0.05
  done
  check "$what: what tmux takes the client for (1: UTF-8)" "$(tm list-clients -F '#{client_utf8}')" \
    "$([ "$unicode" == yes ] && echo 1 || echo 0)"
  touch "$E2E_TMP/go"
  expect_screen "$what: the program is up" "Taste: -"
  if [ "$unicode" == yes ]; then
    expect_screen "$what: Unicode, after the probe" "Grüße aus dem Testprogramm"
  else
    # Time for the answer, and for a repaint that must not come.
    sleep 1
    if screen | grep -q 'Grüße'; then fail "$what: Unicode for a client that shows '_' for it"; else
      ok "$what: the locale's rule"
    fi
    # What the client shows: its pane in the outer server.
    local shown line
    shown=$(outer capture-pane -p -t 0)
    if grep -q 'Gr__e\|_____' <<<"$shown"; then
      fail "$what: the client shows '_' for characters beyond ASCII:"
      while IFS= read -r line; do echo "    |$line"; done <<<"$shown"
    else
      ok "$what: the client shows no '_' for them"
    fi
    if grep -q 'Testprogramm' <<<"$shown"; then ok "$what: the client shows the text"; else
      fail "$what: the client does not show the text"
    fi
  fi
  tm send-keys -t 0 x
  check "$what: ends with its status" "$(exit_status)" 7
  outer kill-server 2>/dev/null
}

run "a non-UTF-8 client" C no
run "a UTF-8 client" C.UTF-8 yes
if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
  run "under sudo, a non-UTF-8 client" C no sudo
  run "under sudo, a UTF-8 client" C.UTF-8 yes sudo
else
  echo "note: no sudo without a password here; the runs under sudo are left out"
fi
e2e_finish
