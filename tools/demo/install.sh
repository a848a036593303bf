#!/bin/sh
# The product of this medium (TAVOREN V3.0, or the one its PRODUKT.TXT describes): runs the
# installer from the medium's directory, then unpacks the archives it installed in the target
# directory it names (--output-fd), as the DOS medium's batch file did after the installer's
# status 1.
#
#   /path/to/medium/install.sh [--help] [--trust PUBKEY] [installer options]
#
# POSIX sh (dash, bash, busybox sh, zsh); German messages in the locale's code set where iconv
# has it, else in ASCII.

# zsh runs this as sh would: words split, globs as sh has them.
if [ -n "${ZSH_VERSION-}" ]; then emulate sh; fi

usage() {
  cat <<'EOF'
Usage: install.sh [--help | -h] [--check] [installer options]
       install.sh --trust PUBKEY [--check] [installer options]

Installs TAVOREN V3.0 from this medium: runs ./installer in the medium's
directory (so F1 finds the help files), with the arguments given, in this
terminal. The installer's options (./installer --help): --answers FILE,
--no-screen, --record FILE, --log FILE, --check, --require-checksums (a medium
without its checksum list is refused), --version; files named relative to this
directory are given to it as full paths. --output-fd is the launcher's own:
the installer names the log it accepted and the target there.
When the installation completed, unpacks the four installed archives FILE1.EXE
to FILE4.EXE with tar in the target directory the installer names, removes
them once all four are unpacked, and ends with the command that starts the
product, for example:  cd /home/anna/T3 && ./T3
Before unpacking it compares the room on the target's file system with the
sizes the archives hold; where they do not fit, nothing is unpacked.
It may be run from any directory, from a read-only medium and under sudo.
Temporary files go in TMPDIR (default /tmp, also when TMPDIR cannot be used).
The target directory is locked (flock) while it is unpacked, so that a second
installation into it waits or is refused by its installer.
With --check the installer judges, without writing on any drive, whether the
installation would go ahead; install.sh unpacks nothing and ends with 0 where
it would install, 1 where it would stop (the reason in the installer's lines).
With --log FILE it appends its own lines to the log the installer accepted:
each archive unpacked or why not, the archives removed or kept, and last
"install.sh status=N ..." with the outcome of the whole run. Where FILE is no
longer the file the installer accepted, it writes nothing there and says so.

Exit status (install.sh, then the installer's own, ./installer --help):
  0    installed and unpacked                  installer 1, the target named
       --check: it would install               installer 1
  1    cancelled or failed; nothing unpacked   installer 0, also after its
                                               out-of-memory stop
       --check: it would stop                  installer 0
  2    an unpacking failed or did not fit      installer 1
       (the archives kept), with the archive
       and reason
  3    the installer could not be run or was   installer 126, 127 (not
       ended by another signal, with the       executable, a medium mounted
       cause; --trust refused the medium       noexec), 128+n
  255  interrupted (the archives kept)         installer 255: Ctrl+C, SIGINT,
                                               SIGTERM, SIGHUP, SIGQUIT
  2    this help could not be written
The log's last line, by status: "install.sh status=0 installed and unpacked"
or "status=0 check=would-install"; "status=1 not installed installer-status=N"
with the installer's reason=WORD (reason=no-target where it named no target)
or "status=1 check=would-stop reason=WORD"; "status=2 installed, not unpacked
reason=no-room | tar-failed | archive-missing"; "status=3 not installed
installer-status=N reason=signal | not-executable | not-started";
"status=255 interrupted". The installer's own last line before it names why it
stopped: "result status=0 not installed reason=cancelled | refused | read-error
| write-error | no-drive | unanswered | held | out-of-memory", "result
status=255 not installed reason=interrupted" (./installer --help).
SIGINT, SIGQUIT and SIGTERM sent to install.sh are passed on to the installer
(or to tar) as SIGTERM, SIGHUP as SIGHUP, and waited for. SIGPIPE is ignored:
when the reader of its output goes away, it goes on unpacking. Where the
installer is ended by another signal (SIGKILL), the terminal's settings from
before its start are restored, with mouse reporting, the cursor and keypad mode
as they were, before a line is written.
With --trust PUBKEY it first checks the medium against the vendor's OpenSSH
public key: SHA256SUMS signed by it (ssh-keygen -Y verify, namespace file),
every file as SHA256SUMS lists it (sha256sum -c) and no file left out; a medium
that fails is refused with status 3 before anything is written. It guards
against mistakes; against tampering the check from outside the medium counts
(README), since a launcher someone replaced can skip its own.
Where the medium holds a product description PRODUKT.TXT, the product, its
archives and its start command are the ones it describes.
EOF
}

# The built-in product; read_description takes the one a PRODUKT.TXT on the medium describes.
product="TAVOREN V3.0"
archives="FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE"
start=T3
nl='
'

# The German texts are in UTF-8 here. A locale that cannot show them gets the umlauts spelt
# out in ASCII. Lines are broken between words at 79 columns, so that a terminal of 80 never
# breaks a word.
# A closed or vanished output (SIGPIPE is ignored) makes a line fail quietly: the installer
# has already said so once, and the unpacking matters more.
charset=$(locale charmap 2>/dev/null) || charset=
in_charset() {
  case $charset in
    UTF-8 | utf8) printf '%s\n' "$1" ;;
    *)
      if [ -n "$charset" ] && [ "$charset" != ANSI_X3.4-1968 ] &&
        converted=$(printf '%s' "$1" | iconv -f UTF-8 -t "$charset" 2>/dev/null); then
        printf '%s\n' "$converted"
      else
        printf '%s\n' "$1" | LC_ALL=C sed 's/ä/ae/g; s/ö/oe/g; s/ü/ue/g; s/Ä/Ae/g; s/Ö/Oe/g; s/Ü/Ue/g; s/ß/ss/g'
      fi
      ;;
  esac
}
case $charset in
  UTF-8 | utf8) utf8=1 ;;
  *) utf8=0 ;;
esac
# Words longer than a line stand alone; the lines after the first are indented.
fold_lines() {
  LC_ALL=C awk -v utf8="$utf8" '
    function width(s) { if (utf8) gsub(/[\200-\277]/, "", s); return length(s) }
    {
      n = split($0, word, " ")
      line = ""
      for (i = 1; i <= n; i++) {
        if (line == "") line = word[i]
        else if (width(line) + 1 + width(word[i]) <= 79) line = line " " word[i]
        else { print line; line = "  " word[i] }
      }
      print line
    }'
}
say() { in_charset "$1" 2>/dev/null | fold_lines 2>/dev/null; }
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

# The command that starts the product, on a line of its own where it does not fit beside its
# label (a command broken between lines could not be pasted).
say_start() {
  command_line="cd $(quote "$1") && ./$(quote "$start")"
  label=$(in_charset "Zum Start:" 2>/dev/null)
  if [ $((${#label} + 1 + ${#command_line})) -le 79 ]; then
    printf '%s %s\n' "$label" "$command_line" 2>/dev/null
  else
    printf '%s\n%s\n' "$label" "$command_line" 2>/dev/null
  fi
}

# say_command WORD...: a command to type, indented, its bytes as they are (a path in it is
# not text to convert).
say_command() { printf '  %s\n' "$*" 2>/dev/null; }

# --- The log the installer was given (--log): the launcher adds its lines there, and only
# there where it is still the file the installer wrote to.
log_path=
log_open=
# file_id PATH: device and inode of what PATH names (links followed); empty where nothing is.
file_id() { stat -L -c '%d:%i' -- "$1" 2>/dev/null; }
file_size() { stat -L -c '%s' -- "$1" 2>/dev/null; }
# A value in double quotes as the installer's lines have it: " and \ escaped, control bytes
# and bytes that are not UTF-8 as \xNN, cut after 200 characters with "...".
log_quote() {
  printf '%s\n' "$1" | LC_ALL=C awk '
    BEGIN { for (i = 1; i < 256; i++) code[sprintf("%c", i)] = i }
    # Whether the len bytes at i are one UTF-8 character (no overlong form, no surrogate).
    function whole(t, i, len, b,   k, x, lo, hi) {
      for (k = 1; k < len; k++) {
        x = code[substr(t, i + k, 1)] + 0
        lo = 128
        hi = 191
        if (k == 1 && b == 224) lo = 160
        if (k == 1 && b == 237) hi = 159
        if (k == 1 && b == 240) lo = 144
        if (k == 1 && b == 244) hi = 143
        if (x < lo || x > hi) return 0
      }
      return 1
    }
    { text = (NR > 1 ? text "\n" : "") $0 }
    END {
      n = length(text)
      out = ""
      for (i = 1; i <= n; chars++) {
        if (chars == 200) { out = out "..."; break }
        c = substr(text, i, 1)
        b = code[c] + 0
        len = 0
        if (b >= 194 && b <= 223) len = 2
        else if (b >= 224 && b <= 239) len = 3
        else if (b >= 240 && b <= 244) len = 4
        if (len > 0 && whole(text, i, len, b)) { out = out substr(text, i, len); i += len; continue }
        if (b < 32 || b >= 127) out = out sprintf("\\x%02X", b)
        else if (c == "\\" || c == "\"") out = out "\\" c
        else out = out c
        i++
      }
      printf "\"%s\"", out
    }'
}
# log_line TEXT: one line, "<local time> pid=<pid> install.sh TEXT", in one write.
log_line() {
  [ -n "$log_open" ] || return 0
  stamp=$(date '+%Y-%m-%dT%H:%M:%S.%N%z' 2>/dev/null) || stamp=
  seconds=${stamp%%.*}
  rest=${stamp#*.}
  zone=${rest#"${rest%[+-]*}"}
  fraction=${rest%"$zone"}
  case $fraction in
    [0-9][0-9][0-9]*) fraction=${fraction%"${fraction#???}"} ;;
    *) fraction=000 ;;
  esac
  case $zone in
    [+-][0-9][0-9][0-9][0-9]) zone=${zone%??}:${zone#???} ;;
  esac
  printf '%s.%s%s pid=%s install.sh %s\n' "$seconds" "$fraction" "$zone" "$$" "$1" >&6 2>/dev/null ||
    log_failed=1
}
# finish STATUS TEXT: the last line of the log, then the end.
finish() {
  log_line "status=$1 $2"
  if [ -n "${log_failed-}" ]; then
    complain "Das Protokoll $log_path konnte nicht vollständig geschrieben werden."
  fi
  exit "$1"
}
log_changed() {
  complain "Das Protokoll $log_path ist nicht mehr die Datei, in die das Installationsprogramm schrieb (ersetzt, entfernt oder ein Verweis); install.sh schreibt nichts hinein."
}
# open_log: fd 6 appends to the log where it is the file the installer wrote to. The
# installer names the file it accepted at start (its device and inode, "log=D:I" on the
# --output-fd descriptor); an installer that names none is taken at its lines: the same file
# as before the start (or a new one, and no link), and lines with its pid added since.
open_log() {
  [ -n "$log_path" ] && [ -n "$child" ] || return 0
  if [ -n "$log_accepted" ]; then
    if [ "$(file_id "$log_path")" != "$log_accepted" ] || ! [ -f "$log_path" ] ||
      ! (true >>"$log_path") 2>/dev/null; then
      log_changed
      return 0
    fi
    exec 6>>"$log_path"
    if [ "$(file_id /dev/fd/6)" = "$log_accepted" ]; then log_open=1; else
      exec 6>&-
      log_changed
    fi
    return 0
  fi
  log_now=$(file_id "$log_path")
  if [ -z "$log_now" ] && [ -z "$log_before" ]; then return 0; fi
  changed=
  if [ -n "$log_before" ]; then
    [ "$log_now" = "$log_before" ] || changed=1
  elif [ -L "$log_path" ]; then
    changed=1  # the installer creates a file, never a link
  fi
  [ -f "$log_path" ] || changed=1
  if [ -n "$changed" ]; then
    log_changed
    return 0
  fi
  # (A failed redirection of exec would end the script, so it is tried in a subshell first.)
  (true >>"$log_path") 2>/dev/null || return 0
  exec 6>>"$log_path"
  if [ "$(file_id /dev/fd/6)" != "$log_now" ]; then
    exec 6>&-
    log_changed
    return 0
  fi
  # What the installer added, read through a descriptor of the same file.
  skip=$log_size_before
  if [ "$(file_size /dev/fd/6)" -lt "${skip:-0}" ] 2>/dev/null; then skip=0; fi
  (true <"$log_path") 2>/dev/null || { exec 6>&- && return 0; }
  exec 7<"$log_path"
  if [ "$(file_id /dev/fd/7)" = "$log_now" ] &&
    tail -c "+$((${skip:-0} + 1))" <&7 | grep -q " pid=$child "; then
    log_open=1
  else
    exec 6>&-
  fi
  exec 7<&-
}

# run COMMAND...: runs it in the background with this script's standard input, passes the
# signals on to it and waits until it has ended; its status in $ended, the first signal
# caught in $interrupted. (A foreground child would keep the traps waiting, and dash without
# traps ends at once on SIGINT, handing the terminal back while the installer still restores
# it.) A background child of a script starts with SIGINT and SIGQUIT ignored, so those are
# passed on as SIGTERM, which the installer takes as it takes SIGINT and which stops tar.
# (zsh keeps "status" for itself: the names here are no shell's.)
interrupted=
child=
# shellcheck disable=SC2317  # called from the traps
pass_on() {
  [ -n "$interrupted" ] || interrupted=$1
  [ -n "$child" ] && kill -s "$2" "$child" 2>/dev/null
}
run() {
  "$@" <&4 6>&- &
  child=$!
  while :; do
    wait "$child"
    ended=$?
    # A trap ends the wait early: the child is then still there (perhaps as a zombie).
    kill -0 "$child" 2>/dev/null || break
  done
  # Where the child ended between the trap and the look, the status is the trap's (128 + the
  # signal the launcher caught): the shell still holds the child's own, which one more wait
  # gives. (After a wait that gave it, the shell knows the child no more: 127.)
  if [ -n "$interrupted" ] && [ "$ended" -gt 128 ]; then
    wait "$child" 2>/dev/null
    last=$?
    [ "$last" -eq 127 ] || ended=$last
  fi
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
trust=
for arg in "$@"; do
  shift
  if [ "$value_next" = --trust ]; then
    trust=$(absolute "$arg")
    value_next=
    continue
  elif [ -n "$value_next" ]; then
    arg=$(absolute "$arg")
    [ "$value_next" = --log ] && log_path=$arg
    value_next=
  else
    case $arg in
      --trust)
        value_next=$arg
        continue
        ;;
      --trust=?*)
        trust=$(absolute "${arg#*=}")
        continue
        ;;
      --answers | --record | --log) value_next=$arg ;;
      --answers=?* | --record=?* | --log=?*)
        arg=${arg%%=*}=$(absolute "${arg#*=}")
        case $arg in --log=*) log_path=${arg#--log=} ;; esac
        ;;
    esac
  fi
  set -- "$@" "$arg"
done
if [ "$value_next" = --trust ]; then
  complain "--trust braucht den öffentlichen Schlüssel des Herstellers (eine Datei)."
  exit 3
fi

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
# Not executable: a file without any execute bit (a medium copied from a FAT image) needs
# chmod; one with the bits, on a mount with noexec, needs another mount or a copy.
noexec="./installer kann nicht ausgeführt werden: Ist das Medium mit noexec eingehängt? Die Einhängeoption user schließt noexec ein; mit exec einhängen oder das Medium in ein Verzeichnis kopieren."
if ! [ -x ./installer ]; then
  # shellcheck disable=SC2012  # the mode's letters, wherever stat is missing
  mode=$(LC_ALL=C ls -lLd ./installer 2>/dev/null) || mode=
  case $mode in
    ???[xs]* | ??????[xs]* | ?????????[xt]*)
      mount_options=$(findmnt -n -o OPTIONS -T ./installer 2>/dev/null) || mount_options=
      case ,$mount_options, in
        *,noexec,*)
          complain "./installer kann nicht ausgeführt werden: Das Medium ist mit noexec eingehängt (die Einhängeoption user schließt noexec ein). Abhilfe: mit exec einhängen oder das Medium in ein Verzeichnis kopieren."
          ;;
        ,,) complain "$noexec" ;;
        *)
          complain "./installer kann nicht ausgeführt werden: Es ist für diesen Benutzer nicht ausführbar. Abhilfe:"
          say_command chmod a+x "$(quote "$(pwd -P)/installer")" >&2
          ;;
      esac
      ;;
    *)
      complain "./installer kann nicht ausgeführt werden: Der Datei fehlt das Ausführungsrecht (etwa nach dem Kopieren von einem FAT-Abbild). Abhilfe:"
      say_command chmod a+x "$(quote "$(pwd -P)/installer")" >&2
      ;;
  esac
  exit 3
fi
# (Under --trust only once the medium is found to be the vendor's.)
checking=
for arg in "$@"; do
  [ -z "$trust" ] && [ "$arg" = --version ] && exec ./installer --version
  [ "$arg" = --check ] && checking=1
done

# read_description: the product, its archives and its start command from the medium's
# PRODUKT.TXT (found as the installer finds it: the exact name, else in another case), read
# as data; the installer refuses a description with a mistake before anything is written.
read_description() {
  description=
  if [ -f ./PRODUKT.TXT ]; then
    description=./PRODUKT.TXT
  else
    for entry in ./* ./.[!.]*; do
      [ -f "$entry" ] || continue
      if [ "$(printf '%s' "${entry#./}" | tr '[:lower:]' '[:upper:]')" = PRODUKT.TXT ]; then
        description=$entry
        break
      fi
    done
  fi
  [ -n "$description" ] || return 0
  archives=
  bom=$(printf '\357\273\277')
  cr=$(printf '\r')
  first=1
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$first" ] || line=${line#"$bom"}
    first=
    line=${line%%#*}
    line=${line%"$cr"}
    case $line in *=*) ;; *) continue ;; esac
    key=$(printf '%s' "${line%%=*}" | tr -d ' \t' | tr '[:upper:]' '[:lower:]')
    value=${line#*=}
    value=${value#"${value%%[![:space:]]*}"}
    value=${value%"${value##*[![:space:]]}"}
    case $key in
      product) product=$value ;;
      start) start=$value ;;
      archive) archives=$(printf '%s' "$value" | tr '[:lower:]' '[:upper:]') ;;
    esac
  done <"$description"
}
read_description

# refuse_medium REASON: --trust found the medium untrustworthy; nothing is run or written.
refuse_medium() {
  complain "Das Medium wird nicht installiert: $1"
  exit 3
}

# trust_medium KEY: the medium's SHA256SUMS signed with KEY, each file as it lists it, and no
# file it leaves out (a PRODUKT.TXT put beside a signed medium changes what it installs).
trust_medium() {
  for tool in ssh-keygen sha256sum; do
    command -v "$tool" >/dev/null 2>&1 || refuse_medium "--trust braucht $tool, das hier fehlt."
  done
  if ! [ -f "$1" ] || ! [ -r "$1" ]; then refuse_medium "Der Schlüssel $1 ist nicht lesbar."; fi
  if ! [ -f SHA256SUMS ] || ! [ -f SHA256SUMS.sig ]; then
    refuse_medium "Es ist nicht signiert (SHA256SUMS oder SHA256SUMS.sig fehlt)."
  fi
  # Each key of the file (a .pub line: type, key, comment) as the one signer it allows.
  while IFS= read -r key || [ -n "$key" ]; do
    case $key in
      ssh-* | ecdsa-* | sk-*) printf 'medium namespaces="file" %s
' "$key" ;;
    esac
  done <"$1" >"$tmp/signers"
  [ -s "$tmp/signers" ] || refuse_medium "$1 enthält keinen öffentlichen OpenSSH-Schlüssel."
  ssh-keygen -Y verify -f "$tmp/signers" -I medium -n file -s SHA256SUMS.sig \
    <SHA256SUMS >"$tmp/verify" 2>&1 ||
    refuse_medium "SHA256SUMS ist nicht mit dem Schlüssel $1 signiert."
  LC_ALL=C sha256sum -c --strict --quiet SHA256SUMS >"$tmp/sums" 2>&1 ||
    refuse_medium "Dateien weichen von SHA256SUMS ab: $(sed -n '1p' "$tmp/sums")"
  LC_ALL=C cut -c67- SHA256SUMS >"$tmp/listed"
  for entry in * .[!.]* ..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    case $entry in SHA256SUMS | SHA256SUMS.sig) continue ;; esac
    grep -qxF -- "$entry" "$tmp/listed" || refuse_medium "$entry steht nicht in SHA256SUMS."
  done
}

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
if [ -n "$trust" ]; then
  trust_medium "$trust"
  for arg in "$@"; do
    [ "$arg" = --version ] && exec ./installer --version
  done
fi
# A closed standard input is read as an empty one. (A failed redirection of exec would end
# the script, so it is tried in a subshell first.)
if (true 4<&0) 2>/dev/null; then exec 4<&0; else exec 4</dev/null; fi

# The terminal's settings, for an installer that cannot give it back itself (SIGKILL, the
# out-of-memory killer).
tty_saved=
if [ -t 0 ]; then tty_saved=$(stty -g 2>/dev/null) || tty_saved=; fi
# hand_back_terminal: those settings again, and off what the installer turned on: mouse
# reporting, the hidden cursor, keypad mode, colours and the line-drawing set.
hand_back_terminal() {
  [ -n "$tty_saved" ] || return 0
  stty "$tty_saved" 2>/dev/null
  if [ -t 1 ]; then
    exec 8>&1
  elif (true >/dev/tty) 2>/dev/null; then
    exec 8>/dev/tty
  else
    return 0
  fi
  {
    printf '\033[?1003l\033[?1006l\033[?1002l\033[?1000l'
    tput rmkx 2>/dev/null || printf '\033[?1l\033>'
    tput sgr0 2>/dev/null || printf '\033[m'
    tput rmacs 2>/dev/null
    tput cnorm 2>/dev/null || printf '\033[?25h'
    printf '\r\n'
  } >&8 2>/dev/null
  exec 8>&-
}

if [ -n "$log_path" ]; then
  log_before=$(file_id "$log_path")
  log_size_before=$(file_size "$log_path")
fi
# The launcher's descriptor last, so that it is the one the installer takes.
run ./installer "$@" --output-fd 3 3>"$tmp/target"
# What the installer wrote there, exactly: a sentinel keeps a line end of the name from
# command substitution. First the log it accepted ("log=D:I"), where --log was given; after a
# completed installation the target and a line end.
written=$(cat -- "$tmp/target" && echo x) || written=x
written=${written%x}
log_accepted=
case $written in
  log=*"$nl"*)
    log_accepted=${written%%"$nl"*}
    log_accepted=${log_accepted#log=}
    written=${written#*"$nl"}
    ;;
esac
open_log

# installer_reason: the reason word of the installer's last line, where its log tells it.
installer_reason() {
  [ -n "$log_open" ] || return 0
  sed -n "s/^[^ ]* pid=$child result .*reason=\([a-z-]*\).*/\1/p" "$log_path" 2>/dev/null |
    tail -1
}

# --check: the installer judges and writes nothing; its 1 means it would install, its 0 that
# it would stop. Nothing is unpacked, and the launcher ends as a Unix command: 0 or 1.
if [ -n "$checking" ]; then
  case $ended in
    1)
      if [ -z "$interrupted" ]; then
        say "Die Prüfung ergab: Die Installation würde ausgeführt. Es wurde nichts geschrieben."
        finish 0 "check=would-install installer-status=1"
      fi
      ;;
    0)
      word=$(installer_reason)
      say "Die Prüfung ergab: Die Installation würde nicht ausgeführt (der Grund steht in den Zeilen des Installationsprogramms). Es wurde nichts geschrieben."
      finish 1 "check=would-stop installer-status=0${word:+ reason=$word}"
      ;;
  esac
fi

case $ended in
  1) ;;
  0)
    say "Die Installation wurde abgebrochen oder ist fehlgeschlagen; es wurde nichts entpackt."
    word=$(installer_reason)
    finish 1 "not installed installer-status=0${word:+ reason=$word}"
    ;;
  255)
    say "Die Installation wurde unterbrochen; es wurde nichts entpackt."
    finish 255 "interrupted installer-status=255"
    ;;
  126)
    complain "(Status 126) $noexec"
    finish 3 "not installed installer-status=126 reason=not-executable"
    ;;
  127)
    complain "./installer kann nicht gestartet werden (Status 127): Das Programm oder eine Bibliothek, die es braucht, fehlt."
    finish 3 "not installed installer-status=127 reason=not-started"
    ;;
  *)
    if [ "$ended" -gt 128 ]; then
      hand_back_terminal
      signal=$(kill -l "$((ended - 128))" 2>/dev/null) || signal=$((ended - 128))
      complain "./installer wurde durch das Signal $signal beendet (Status $ended); es wurde nichts entpackt."
      finish 3 "not installed installer-status=$ended reason=signal signal=$signal"
    fi
    complain "./installer endete mit dem unbekannten Status $ended; es wurde nichts entpackt."
    finish 3 "not installed installer-status=$ended reason=unknown-status"
    ;;
esac
if [ -n "$interrupted" ]; then
  say "Die Installation wurde unterbrochen (SIG$interrupted); es wurde nichts entpackt."
  finish 255 "interrupted signal=$interrupted installed, not unpacked"
fi

# Only the installer's own line end is taken off the target; a name without it was cut short.
target=$written
case $target in
  '')
    say "Die Installation wurde nicht abgeschlossen (das Installationsprogramm nannte kein Zielverzeichnis); es wurde nichts entpackt."
    finish 1 "not installed installer-status=1 reason=no-target"
    ;;
  *"$nl") target=${target%"$nl"} ;;
  *)
    say "Das Installationsprogramm nannte das Zielverzeichnis nicht vollständig (die Zeile endet vorzeitig); es wurde nichts entpackt."
    finish 1 "not installed installer-status=1 reason=no-target target=cut-short"
    ;;
esac
if [ -z "$target" ] || ! [ -d "$target" ]; then
  say "Die Installation wurde nicht abgeschlossen (das Installationsprogramm nannte kein Zielverzeichnis); es wurde nichts entpackt."
  finish 1 "not installed installer-status=1 reason=no-target"
fi
target_q=$(log_quote "$target")

# The target stays locked until its archives are unpacked and removed: a second installer into
# it meanwhile finds it held, and a second launcher waits here for it. (The lock follows the
# installer's own on the same directory; without flock(1) there is none.)
if command -v flock >/dev/null 2>&1 && (true <"$target") 2>/dev/null; then
  exec 5<"$target"
  run flock 5
  if [ -n "$interrupted" ]; then
    say "Die Installation wurde unterbrochen (SIG$interrupted); es wurde nichts entpackt."
    finish 255 "interrupted signal=$interrupted installed, not unpacked"
  fi
fi
# Another run into the same target may have unpacked them while this one waited: a launcher
# removes them only after all four were unpacked, and only under the lock.
missing='' present=''
for archive in $archives; do
  if [ -f "$target/$archive" ]; then present=1; else missing="$missing $archive"; fi
done
if [ -z "$archives" ]; then
  say "$product ist installiert."
  say_start "$target"
  finish 0 "installed and unpacked host=$target_q no archives"
fi
if [ -z "$present" ] && [ -f "$target/$start" ]; then
  say "$product ist installiert und entpackt (von einer anderen Installation in dasselbe Verzeichnis)."
  say_start "$target"
  finish 0 "installed and unpacked host=$target_q unpacked by another run"
fi
if [ -n "$missing" ]; then
  complain "Im Zielverzeichnis fehlt${missing}; es wurde nichts entpackt."
  finish 2 "installed, not unpacked reason=archive-missing host=$target_q missing=${missing# }"
fi

# kept_line: the archives left in the target, as the log says it.
kept_line() {
  kept=
  for other in $archives; do
    [ -f "$target/$other" ] && kept="$kept $other"
  done
  [ -n "$kept" ] && log_line "kept${kept} host=$target_q"
}

# written_names: " written=NAME ..." for the files the archive being unpacked left (tar's
# list, the last perhaps cut short), at most ten of them.
written_names() {
  [ -s "$tmp/list" ] || return 0
  printf ' written='
  sed -n '1,10p' "$tmp/list" | while IFS= read -r name; do
    printf '%s ' "$(log_quote "$name")"
  done | sed 's/ $//'
  [ "$(sed -n '$=' "$tmp/list")" -le 10 ] || printf ' ...'
}

# unpacking_interrupted FILES: a signal while the archives were read or unpacked.
unpacking_interrupted() {
  say "Das Entpacken wurde unterbrochen (SIG$interrupted); die Archive bleiben im Zielverzeichnis."
  log_line "not unpacked $archive host=$target_q reason=interrupted files-written=$1$(written_names)"
  kept_line
  finish 255 "interrupted signal=$interrupted installed, unpacking interrupted"
}

# The room the members need (each regular file in whole blocks of the file system, a block for
# each directory), less what files of the same names hold now, which tar replaces; against
# what the file system has free. Nothing is written where it does not fit.
block=$(stat -f -c '%S' -- "$target" 2>/dev/null) || block=
free_blocks=$(stat -f -c '%a' -- "$target" 2>/dev/null) || free_blocks=
case $block$free_blocks in
  *[!0-9]* | '') block= ;;
esac
if [ -n "$block" ]; then
  needed=0
  for archive in $archives; do
    run env LC_ALL=C tar -tvf "$target/$archive" >"$tmp/members" 2>"$tmp/tar"
    [ -z "$interrupted" ] || unpacking_interrupted 0
    if [ "$ended" -ne 0 ]; then
      needed=  # a damaged archive: its unpacking names the failure
      break
    fi
    # "-rw-r--r-- owner/group SIZE DATE TIME NAME": size and name of each regular file.
    archive_needs=$(LC_ALL=C awk -v block="$block" '
      /^-/ { total += int(($3 + block - 1) / block) * block }
      /^d/ { total += block }
      END { printf "%.0f\n", total }' "$tmp/members") || archive_needs=0
    needed=$((needed + archive_needs))
    # Files of the same names give back what they hold.
    while IFS= read -r entry; do
      case $entry in
        -*) ;;
        *) continue ;;
      esac
      name=$(printf '%s\n' "$entry" | LC_ALL=C sed 's/^[^ ]* *[^ ]* *[^ ]* *[^ ]* *[^ ]* //')
      if [ -f "$target/$name" ] && ! [ -L "$target/$name" ]; then
        held=$(stat -c '%b %B' -- "$target/$name" 2>/dev/null) || held=
        case $held in
          *[!0-9\ ]* | '') ;;
          *) needed=$((needed - ${held% *} * ${held#* })) ;;
        esac
      fi
    done <"$tmp/members"
  done
  if [ -n "$needed" ]; then
    [ "$needed" -ge 0 ] || needed=0
    free=$((free_blocks * block))
    fits=yes
    [ "$needed" -le "$free" ] || fits=no
    log_line "unpack room host=$target_q needed=$needed free=$free fits=$fits"
    if [ $fits = no ]; then
      complain "Im Zielverzeichnis ist nicht genug Platz zum Entpacken: Die Archive brauchen $(((needed + 1023) / 1024)) Kilobyte, frei sind $((free / 1024)) Kilobyte. Es wurde nichts entpackt; die Archive bleiben im Zielverzeichnis."
      kept_line
      finish 2 "installed, not unpacked reason=no-room host=$target_q needed=$needed free=$free"
    fi
  fi
fi

# tar_failure: the line of tar's standard error that names the failure: not a warning (a
# leading "../" taken off, an old time stamp) and not tar's closing words.
tar_failure() {
  LC_ALL=C grep -v -e 'Removing leading' -e 'implausibly old time stamp' \
    -e 'time stamp .* in the future' -e 'Ignoring unknown extended header keyword' \
    -e 'A lone zero block at' -e 'Error is not recoverable: exiting now' \
    -e 'Exiting with failure status due to previous errors' -e 'Child returned status' \
    -- "$tmp/tar" | sed -n '1p'
}

for archive in $archives; do
  say "$archive wird entpackt ..."
  run tar -xv --no-same-owner -f "$target/$archive" -C "$target" >"$tmp/list" 2>"$tmp/tar"
  files=$(sed -n '$=' "$tmp/list")
  [ -z "$interrupted" ] || unpacking_interrupted "${files:-0}"
  if [ "$ended" -ne 0 ]; then
    reason=$(tar_failure)
    [ -n "$reason" ] || reason=$(sed -n '1p' "$tmp/tar")
    complain "$archive konnte nicht entpackt werden: ${reason:-tar endete mit Status $ended}"
    log_line "not unpacked $archive host=$target_q reason=$(log_quote "${reason:-tar status $ended}") files-written=${files:-0}$(written_names)"
    kept=
    for other in $archives; do
      [ -f "$target/$other" ] || kept=no
    done
    if [ -z "$kept" ]; then complain "Die Archive bleiben im Zielverzeichnis."; fi
    kept_line
    finish 2 "installed, not unpacked reason=tar-failed archive=$archive"
  fi
  log_line "unpacked $archive host=$target_q files=${files:-0}"
done
removed=
for archive in $archives; do
  if rm -f -- "$target/$archive"; then
    removed="$removed $archive"
  else
    complain "$archive konnte nicht entfernt werden."
  fi
done
[ -z "$removed" ] || log_line "removed${removed} host=$target_q"
kept_line
say "$product ist installiert und entpackt."
say_start "$target"
finish 0 "installed and unpacked host=$target_q"
