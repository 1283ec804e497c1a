#!/bin/bash
# Installs the build into a temporary prefix and tries what got there, as a
# user meets it: the programs through their links in bin/, a report project
# found beside the program, the manual pages (shown by man or groff when the
# machine has them), the bash completion of commands, options and account
# names, the desktop entry and its icon; and that every command is described
# where users look for it (manual page, README, user guide).
set -u
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" > "$prefix/install.log" 2>&1 || { cat "$prefix/install.log"; exit 1; }

libdir=$(cd "$prefix" && ls -d lib*/ledgrove lib/*/ledgrove 2>/dev/null | head -1)
[ -n "$libdir" ] || fail "no <libdir>/ledgrove"
for f in bin/ledgrove bin/ledgrove-cli "$libdir/ledgrove" "$libdir/ledgrove-cli" \
         "$libdir/reports/AccountSummary.rav" "$libdir/reports/TransactionRegister.rav" \
         "$libdir/reports/CategorySpending.rav" "$libdir/reports/MonthlyCashflow.rav" \
         "$libdir/Ledgrove_UserGuide.html" "$libdir/Ledgrove_QuickStart.html" "$libdir/License Agreement.txt" \
         share/man/man1/ledgrove.1 share/man/man1/ledgrove-cli.1 \
         share/bash-completion/completions/ledgrove-cli share/applications/ledgrove.desktop \
         share/icons/hicolor/scalable/apps/ledgrove.svg; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
desktop="$prefix/share/applications/ledgrove.desktop"
grep -q '^Exec=ledgrove$' "$desktop" || fail ".desktop does not start ledgrove"
grep -q '^Icon=ledgrove$' "$desktop" || fail ".desktop names no icon"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$desktop" || fail ".desktop file not valid"
fi

# The manual pages as man shows them, without a warning from the formatter;
# groff alone where man is missing; only the files where neither is there.
for page in ledgrove-cli ledgrove; do
    file="$prefix/share/man/man1/$page.1"
    grep -q '^\.SH NAME' "$file" || fail "$page.1 has no NAME section"
    if command -v man > /dev/null; then
        text=$(MANPATH="$prefix/share/man" MANWIDTH=80 man "$page" 2> "$prefix/man.err") || fail "man $page"
        [ -s "$prefix/man.err" ] && { cat "$prefix/man.err"; fail "man $page warns"; }
        grep -q "^NAME" <<< "$text" || fail "man $page shows no NAME section"
        warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 > /dev/null)
        [ -z "$warnings" ] || fail "manual page $page warns: $warnings"
    elif command -v groff > /dev/null; then
        warnings=$(groff -man -Tutf8 -ww -z "$file" 2>&1)
        [ -z "$warnings" ] || fail "manual page $page warns: $warnings"
    fi
done

# The installed command line, through its link, on fresh books.
export LEDGROVE_DATA_DIR="$prefix/books"
cli="$prefix/bin/ledgrove-cli"
"$cli" accounts add "Cash Box" --opening 20 > /dev/null || fail "accounts add"
"$cli" accounts add Checking > /dev/null || fail "accounts add"
"$cli" accounts add 'Joint, "ours"' > /dev/null || fail "accounts add"
# A report finds its project beside the program, not beside the link.
"$cli" report AccountSummary --from 2026-01-01 --to 2026-12-31 --output csv > "$prefix/report.csv" 2>&1 ||
    { cat "$prefix/report.csv"; fail "report from the installed program"; }

# Completion, as bash calls it.
complete_line() { # words...; the last one is completed
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _ledgrove_cli
    printf '%s\n' "${COMPREPLY[@]}"
}
PATH="$prefix/bin:$PATH"
source "$prefix/share/bash-completion/completions/ledgrove-cli"
got=$(complete_line ledgrove-cli acc)
[ "$got" = accounts ] || fail "command completion: '$got'"
got=$(complete_line ledgrove-cli --data-dir "$LEDGROVE_DATA_DIR" tra)
[ "$got" = transfer ] || fail "command completion after a global option: '$got'"
got=$(complete_line ledgrove-cli accounts "")
for sub in add edit delete; do grep -qx "$sub" <<< "$got" || fail "sub-command $sub not offered: $got"; done
got=$(complete_line ledgrove-cli accounts add X --op)
[ "$got" = --opening ] || fail "option completion: '$got'"
got=$(complete_line ledgrove-cli add Cash --amount 5 --ca)
[ "$got" = --category ] || fail "option completion of add: '$got'"
got=$(complete_line ledgrove-cli register "")
{ grep -qxF 'Cash\ Box' <<< "$got" && grep -qx Checking <<< "$got" && grep -qxF "$(printf '%q' 'Joint, "ours"')" <<< "$got"; } ||
    fail "account names: '$got'"
got=$(complete_line ledgrove-cli register 'Cash\ B')
[ "$got" = 'Cash\ Box' ] || fail "a name with a blank, typed escaped: '$got'"
got=$(complete_line ledgrove-cli add Ch)
[ "$got" = Checking ] || fail "account name completion: '$got'"
got=$(complete_line ledgrove-cli add Checking --payee Ch)
[ "$got" != Checking ] || fail "an option's value completed as an account"
got=$(complete_line ledgrove-cli transfer --from Cash\ Box --to Ch)
[ "$got" = Checking ] || fail "transfer --to completion: '$got'"
got=$(complete_line ledgrove-cli report AccountSummary --account C)
grep -qx Checking <<< "$got" || fail "--account completion: '$got'"
LEDGROVE_DATA_DIR="$prefix/other" got=$(complete_line ledgrove-cli --data-dir "$prefix/books" register Ch)
[ "$got" = Checking ] || fail "account names of the --data-dir books: '$got'"

# Every command is described in the manual page, the README and the user guide.
commands=$("$cli" --help | sed -n '/^Commands:/,$p' | awk -F'  ' 'NR > 1 && $2 != "" { print $2 }')
[ "$(wc -l <<< "$commands")" -ge 20 ] || fail "too few commands listed: $commands"
while IFS= read -r c; do
    grep -qF -- "$(sed 's/-/\\-/g' <<< "$c")" "$source/resources/man/ledgrove-cli.1" ||
        fail "resources/man/ledgrove-cli.1 does not describe '$c'"
    grep -qF -- "ledgrove-cli $c" "$source/README.md" || fail "README.md does not list 'ledgrove-cli $c'"
    grep -qF -- "<code>$c" "$source/resources/Ledgrove_UserGuide.html" ||
        fail "the user guide's command table does not list '$c'"
done <<< "$commands"

[ $failures -eq 0 ] && echo "PASS: installed into a prefix and used"
exit $((failures > 0))
