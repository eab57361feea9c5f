#!/usr/bin/env bash
# The English translation's source, resources/translations/orpex_en.ts, is
# kept up to date with lupdate over the program's sources and forms:
#   bash scripts/update-translations.sh           update the .ts in place
#   bash scripts/update-translations.sh --check   fail when the .ts is out of
#       date (lupdate would change it) or holds an unfinished, vanished or
#       obsolete entry; run by ctest.
# New texts arrive as unfinished entries: give them their English in the .ts
# (Qt Linguist or an editor), then check again.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TS=$ROOT/resources/translations/orpex_en.ts
LUPDATE=${LUPDATE:-lupdate}
SOURCES=(app IncludeFiles utilities webserver platform)

run_lupdate() {
    (cd "$ROOT" && "$LUPDATE" -silent -no-obsolete -locations none -target-language en \
        -extensions cpp,h,ui "${SOURCES[@]}" -ts "$1")
}

if [[ "${1:-}" != "--check" ]]; then
    run_lupdate "$TS"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$TS" "$work/orpex_en.ts"
run_lupdate "$work/orpex_en.ts"
status=0
if ! diff -u "$TS" "$work/orpex_en.ts" >"$work/diff"; then
    echo "resources/translations/orpex_en.ts is out of date with the sources:"
    cat "$work/diff"
    echo "Run: bash scripts/update-translations.sh, then translate the new entries."
    status=1
fi
if grep -n -E 'type="(unfinished|vanished|obsolete)"|<translation/>|<translation></translation>' "$work/orpex_en.ts"; then
    echo "orpex_en.ts holds entries without a finished English translation (above)."
    status=1
fi
exit $status
