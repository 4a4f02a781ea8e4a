#!/usr/bin/env bash
# vorn-check --format=sarif against Microsoft's SARIF validator (its npm package, pinned in
# tests/sarif/package-lock.json): the log of the checker's golden files, fixes included, must
# have no error and no warning (the validator warns, for one, of a tool without its informationUri).
#
#   sarif_validate.sh VORN_CHECK
checker=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/checks.sh"
here=$(cd "$(dirname "$0")" && pwd)
validator=$here/sarif/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
# npm's policy on install scripts may skip the package's own chmod.
chmod u+x "$validator"
cd "$here/check" || exit 1
# Relative names, an absolute one, and one that must be percent-encoded.
cp traps.vorn "$work/a name with blanks.vorn"
"$checker" --format=sarif --hints traps.vorn bytes.vorn return-before-blank.vorn exit-status.vorn clean.vorn \
    "$work/a name with blanks.vorn" > "$work/vorn.sarif"
[ $? = 1 ] && pass || fail "vorn-check --format=sarif did not report the findings"
python3 -c "import json,sys; log=json.load(open(sys.argv[1])); sys.exit(0 if log['runs'][0]['results'] and any('fixes' in r for r in log['runs'][0]['results']) else 1)" \
    "$work/vorn.sarif" && pass || fail "the log holds no results with fixes"
DOTNET_CLI_TELEMETRY_OPTOUT=1 "$validator" validate "$work/vorn.sarif" --output "$work/validation.sarif" > "$work/validator.log" 2>&1
status=$?
errors=$(python3 -c "import json,sys; log=json.load(open(sys.argv[1])); print(sum(1 for run in log['runs'] for r in run.get('results', []) if r.get('level', 'warning') in ('error', 'warning')))" \
    "$work/validation.sarif" 2> /dev/null || echo unreadable)
if [ "$status" = 0 ] && [ "$errors" = 0 ]; then
    pass
else
    fail "the validator found $errors errors and warnings (status $status): $(tail -20 "$work/validator.log")"
fi
finish
