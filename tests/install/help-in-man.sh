#!/usr/bin/env bash
# Fails when a command, option or exit code that PROGRAM --help shows is missing from its man
# page, or when the man page has roff faults that man reports.
#   help-in-man.sh PROGRAM MANPAGE
set -euo pipefail
program="$1"
manpage="$2"

help="$("$program" --help)"
# The roff source as plain words: "\-" is a hyphen, font changes are dropped.
man_text="$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$manpage")"
missing=()

while read -r option; do
  [ -n "$option" ] || continue
  grep -qE -- "(^|[^a-z0-9-])${option}([^a-z0-9-]|$)" <<<"$man_text" || missing+=("option $option")
done < <(grep -oE -- '(^|[^a-z0-9-])--[a-z][a-z0-9-]*' <<<"$help" | sed -E 's/^[^-]//' | sort -u)

# Commands are the rows indented by two spaces under "Commands:"; a second lower-case word
# ("registers set", "mifare dump") is a subcommand and is looked for with it.
while read -r command; do
  [ -n "$command" ] || continue
  grep -qE -- "^\.B[IR]? \"?${command}([\" ]|$)" <<<"$man_text" || missing+=("command $command")
done < <(sed -n '/^Commands:/,/^Examples:/p' <<<"$help" |
           grep -oE '^  [a-z][a-z-]*( [a-z][a-z-]*)?' | sed -E 's/^  //' | sort -u)

# Exit codes: "Exit codes: 0 ok, 2 usage, ..." over one or more lines.
exit_section="$(sed -n '/^Exit codes:/,/^$/p' <<<"$help" | tr '\n' ' ')"
while read -r code; do
  [ -n "$code" ] || continue
  sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' <<<"$man_text" | grep -qx "\.B ${code}" ||
    missing+=("exit code $code")
done < <(grep -oE '(: |, )[0-9]+ ' <<<"$exit_section" | grep -oE '[0-9]+' | sort -u)

warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null || true)"
[ -z "$warnings" ] || missing+=("roff warnings: $warnings")

if [ ${#missing[@]} -ne 0 ]; then
  echo "$(basename "$program") --help and $(basename "$manpage") differ; the man page lacks:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
