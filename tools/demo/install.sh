#!/bin/sh
# TAVOREN V3.0 from this medium: runs the installer from the medium's directory, then unpacks
# the archives it installed in the target directory it names (--output-fd), as the DOS medium's
# batch file did after the installer's status 1.
#
#   /path/to/medium/install.sh [--help] [installer options]
#
# POSIX sh; German messages in the locale's code set where iconv has it, else in ASCII.

usage() {
  cat <<'EOF'
Usage: install.sh [--help | -h] [installer options]

Installs TAVOREN V3.0 from this medium: runs ./installer in the medium's
directory (so F1 finds the help files), with the arguments given, in this
terminal. When the installation completed, unpacks the four installed archives
FILE1.EXE to FILE4.EXE with tar in the target directory the installer names,
removes them once all four are unpacked, and ends with the command that starts
the product, for example:  cd /home/anna/T3 && ./T3
It may be run from any directory, from a read-only medium and under sudo.
Temporary files go in TMPDIR (default /tmp, also when TMPDIR cannot be used).
The target directory is locked (flock) while it is unpacked, so that a second
installation into it waits or is refused by its installer.

Exit status:
  install.sh                               installer (./installer --help)
  0    installed and unpacked              1    installed (status 1, target named)
  1    cancelled or failed; nothing        0    cancelled, failed or refused
       unpacked                            1    the out-of-memory stop (no target)
  2    an unpacking failed (the archives   -
       kept), with the archive and reason
  3    the installer could not be run or   126, 127 (not executable, for example
       ended otherwise, with the cause          a medium mounted noexec), 128+n
  255  interrupted (archives kept)         255  Ctrl+C, SIGTERM or SIGHUP
  2    this help could not be written
SIGINT, SIGQUIT and SIGTERM sent to install.sh are passed on to the installer
(or to tar) as SIGTERM, SIGHUP as SIGHUP, and waited for. SIGPIPE is ignored:
when the reader of its output goes away, it goes on unpacking.
EOF
}

archives="FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE"
nl='
'

# The German texts are in UTF-8 here. A locale that cannot show them gets the umlauts spelt
# out in ASCII.
# A closed or vanished output (SIGPIPE is ignored) makes a line fail quietly: the installer
# has already said so once, and the unpacking matters more.
charset=$(locale charmap 2>/dev/null) || charset=
say() {
  case $charset in
    UTF-8 | utf8) printf '%s\n' "$1" 2>/dev/null ;;
    *)
      if [ -n "$charset" ] && [ "$charset" != ANSI_X3.4-1968 ] &&
        converted=$(printf '%s' "$1" | iconv -f UTF-8 -t "$charset" 2>/dev/null); then
        printf '%s\n' "$converted" 2>/dev/null
      else
        printf '%s\n' "$1" | LC_ALL=C sed 's/ä/ae/g; s/ö/oe/g; s/ü/ue/g; s/Ä/Ae/g; s/Ö/Oe/g; s/Ü/Ue/g; s/ß/ss/g' 2>/dev/null
      fi
      ;;
  esac
}
complain() { say "install.sh: $1" >&2; }

# A word as the shell reads it back: quoted only when it holds anything but safe characters.
quote() {
  case $1 in
    '' | *[!A-Za-z0-9_./:@%+,=-]*) ;;
    *)
      printf '%s' "$1"
      return
      ;;
  esac
  rest=$1 quoted="'"
  while :; do
    case $rest in
      *\'*)
        quoted="$quoted${rest%%\'*}'\\''"
        rest=${rest#*\'}
        ;;
      *) break ;;
    esac
  done
  printf '%s' "$quoted$rest'"
}

# run COMMAND...: runs it in the background with this script's standard input, passes the
# signals on to it and waits until it has ended; its status in $status, the first signal
# caught in $interrupted. (A foreground child would keep the traps waiting, and dash without
# traps ends at once on SIGINT, handing the terminal back while the installer still restores
# it.) A background child of a script starts with SIGINT and SIGQUIT ignored, so those are
# passed on as SIGTERM, which the installer takes as it takes SIGINT and which stops tar.
interrupted=
child=
# shellcheck disable=SC2317  # called from the traps
pass_on() {
  [ -n "$interrupted" ] || interrupted=$1
  [ -n "$child" ] && kill -s "$2" "$child" 2>/dev/null
}
run() {
  "$@" <&4 &
  child=$!
  while :; do
    wait "$child"
    status=$?
    # A trap ends the wait early: the child is then still there (perhaps as a zombie).
    kill -0 "$child" 2>/dev/null || break
  done
}

for arg in "$@"; do
  case $arg in
    --help | -h)
      usage && exit 0
      exit 2
      ;;
  esac
done

# The installer runs in the medium's directory: the files its options name relative to the
# caller's directory (an answers file, a record, a log) are given to it as full paths.
caller=$(pwd -P) || caller=
absolute() {
  case $1 in
    /* | -*) printf '%s' "$1" ;;
    *) printf '%s/%s' "$caller" "$1" ;;
  esac
}
value_next=
for arg in "$@"; do
  shift
  if [ -n "$value_next" ]; then
    value_next=
    arg=$(absolute "$arg")
  else
    case $arg in
      --answers | --record | --log) value_next=1 ;;
      --answers=?* | --record=?* | --log=?*) arg=${arg%%=*}=$(absolute "${arg#*=}") ;;
    esac
  fi
  set -- "$@" "$arg"
done

# Started through a symbolic link (one in /usr/local/bin, say), the medium is where the link
# leads.
self=$0
case $self in
  */*) ;;
  *) [ -f "$self" ] || self=$(command -v -- "$self") || self=$0 ;;
esac
hops=0
while [ -L "$self" ] && [ "$hops" -lt 40 ]; do
  # shellcheck disable=SC2012  # ls only where readlink is missing
  link=$(readlink -- "$self" 2>/dev/null) ||
    link=$(LC_ALL=C ls -ld -- "$self" | sed 's/^.* -> //') || break
  case $link in
    /*) self=$link ;;
    *) case $self in
      */*) self=${self%/*}/$link ;;
      *) self=$link ;;
    esac ;;
  esac
  hops=$((hops + 1))
done
case $self in
  */*) medium=${self%/*} ;;
  *) medium=. ;;
esac
[ -n "$medium" ] || medium=/
unset CDPATH
cd -- "$medium" || {
  complain "Das Verzeichnis des Mediums ist nicht zugänglich."
  exit 3
}
if ! [ -f ./installer ]; then
  complain "Das Installationsprogramm ./installer fehlt auf dem Medium."
  exit 3
fi
noexec="./installer kann nicht ausgeführt werden: Ist das Medium mit noexec eingehängt? Die Einhängeoption user schließt noexec ein; mit exec einhängen oder das Medium in ein Verzeichnis kopieren."
if ! [ -x ./installer ]; then
  complain "$noexec"
  exit 3
fi
for arg in "$@"; do
  [ "$arg" = --version ] && exec ./installer --version
done

# A TMPDIR that cannot be written falls back to /tmp.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavoren.XXXXXX" 2>/dev/null) ||
  tmp=$(mktemp -d /tmp/tavoren.XXXXXX) || {
  complain "Im Verzeichnis für temporäre Dateien (TMPDIR=${TMPDIR:-/tmp}, dann /tmp) kann keine Datei angelegt werden."
  exit 3
}
trap 'rm -rf -- "$tmp"' EXIT
trap 'pass_on INT TERM' INT
trap 'pass_on QUIT TERM' QUIT
trap 'pass_on TERM TERM' TERM
trap 'pass_on HUP HUP' HUP
trap '' PIPE
# A closed standard input is read as an empty one. (A failed redirection of exec would end
# the script, so it is tried in a subshell first.)
if (true 4<&0) 2>/dev/null; then exec 4<&0; else exec 4</dev/null; fi

# The launcher's descriptor last, so that it is the one the installer takes.
run ./installer "$@" --output-fd 3 3>"$tmp/target"

case $status in
  1) ;;
  0)
    say "Die Installation wurde abgebrochen oder ist fehlgeschlagen; es wurde nichts entpackt."
    exit 1
    ;;
  255)
    say "Die Installation wurde unterbrochen; es wurde nichts entpackt."
    exit 255
    ;;
  126)
    complain "(Status 126) $noexec"
    exit 3
    ;;
  127)
    complain "./installer kann nicht gestartet werden (Status 127): Das Programm oder eine Bibliothek, die es braucht, fehlt."
    exit 3
    ;;
  *)
    if [ "$status" -gt 128 ]; then
      signal=$(kill -l "$((status - 128))" 2>/dev/null) || signal=$((status - 128))
      complain "./installer wurde durch das Signal $signal beendet (Status $status); es wurde nichts entpackt."
    else
      complain "./installer endete mit dem unbekannten Status $status; es wurde nichts entpackt."
    fi
    exit 3
    ;;
esac
if [ -n "$interrupted" ]; then
  say "Die Installation wurde unterbrochen (SIG$interrupted); es wurde nichts entpackt."
  exit 255
fi

# The target exactly as written: a sentinel keeps a line end of the name from command
# substitution, and only the installer's own line end is taken off.
target=$(cat -- "$tmp/target" && echo x) || target=x
target=${target%x}
# With --log the installer names the log's file first ("log=DEV:INO"): not the target.
case $target in
  log=*"$nl"*) target=${target#*"$nl"} ;;
esac
case $target in
  *"$nl") target=${target%"$nl"} ;;
  *) target= ;;
esac
if [ -z "$target" ] || ! [ -d "$target" ]; then
  say "Die Installation wurde nicht abgeschlossen (das Installationsprogramm nannte kein Zielverzeichnis); es wurde nichts entpackt."
  exit 1
fi

# The target stays locked until its archives are unpacked and removed: a second installer into
# it meanwhile finds it held, and a second launcher waits here for it. (The lock follows the
# installer's own on the same directory; without flock(1) there is none.)
if command -v flock >/dev/null 2>&1 && (true <"$target") 2>/dev/null; then
  exec 5<"$target"
  run flock 5
  if [ -n "$interrupted" ]; then
    say "Die Installation wurde unterbrochen (SIG$interrupted); es wurde nichts entpackt."
    exit 255
  fi
fi
# Another run into the same target may have unpacked them while this one waited: a launcher
# removes them only after all four were unpacked, and only under the lock.
missing='' present=''
for archive in $archives; do
  if [ -f "$target/$archive" ]; then present=1; else missing="$missing $archive"; fi
done
if [ -z "$present" ] && [ -f "$target/T3" ]; then
  say "TAVOREN V3.0 ist installiert und entpackt (von einer anderen Installation in dasselbe Verzeichnis)."
  printf '%s%s && ./T3\n' "$(say "Zum Start: " | tr -d '\n')cd " "$(quote "$target")" 2>/dev/null
  exit 0
fi
if [ -n "$missing" ]; then
  complain "Im Zielverzeichnis fehlt${missing}; es wurde nichts entpackt."
  exit 2
fi

for archive in $archives; do
  say "$archive wird entpackt ..."
  run tar -x --no-same-owner -f "$target/$archive" -C "$target" 2>"$tmp/tar"
  if [ -n "$interrupted" ]; then
    say "Das Entpacken wurde unterbrochen (SIG$interrupted); die Archive bleiben im Zielverzeichnis."
    exit 255
  fi
  if [ "$status" -ne 0 ]; then
    reason=$(sed -n '1p' "$tmp/tar")
    complain "$archive konnte nicht entpackt werden: ${reason:-tar endete mit Status $status}"
    kept=
    for other in $archives; do
      [ -f "$target/$other" ] || kept=no
    done
    if [ -z "$kept" ]; then complain "Die Archive bleiben im Zielverzeichnis."; fi
    exit 2
  fi
done
for archive in $archives; do
  rm -f -- "$target/$archive" || complain "$archive konnte nicht entfernt werden."
done
say "TAVOREN V3.0 ist installiert und entpackt."
printf '%s%s && ./T3\n' "$(say "Zum Start: " | tr -d '\n')cd " "$(quote "$target")" 2>/dev/null
exit 0
