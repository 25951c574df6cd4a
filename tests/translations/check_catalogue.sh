#!/usr/bin/env bash
# Every word the sources send through the translation catalogue has a
# finished English translation: lupdate reads the sources into a copy of the
# catalogue, and no entry may be new, unfinished or empty.
# Usage: tests/translations/check_catalogue.sh <lupdate> <source folder>
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 <lupdate> <source folder>" >&2; exit 2; }
lupdate="$1" source="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cp "$source/translations/vellumix_en.ts" "$scratch/vellumix_en.ts"
# The options app/words/CMakeLists.txt gives update_translations.
"$lupdate" -silent -no-obsolete -locations none -source-language zh_CN -target-language en \
    -tr-function-alias translate+=translated,translate+=translated_utf8,translate+=translated_text \
    "$source/app" -ts "$scratch/vellumix_en.ts"

unfinished="$(grep -c 'type="unfinished"' "$scratch/vellumix_en.ts" || true)"
empty="$(grep -c '<translation></translation>' "$scratch/vellumix_en.ts" || true)"
if [ "$unfinished" -ne 0 ] || [ "$empty" -ne 0 ]; then
    echo "check_catalogue: $unfinished words without a finished translation, $empty empty:" >&2
    grep -B1 -E 'type="unfinished"|<translation></translation>' "$scratch/vellumix_en.ts" |
        grep '<source>' >&2
    echo "run the update_translations target and translate them" >&2
    exit 1
fi
# The catalogue in the tree is what lupdate makes of the sources.
diff -u "$source/translations/vellumix_en.ts" "$scratch/vellumix_en.ts" >&2 || {
    echo "check_catalogue: translations/vellumix_en.ts is out of date with the sources" >&2
    exit 1
}
echo "catalogue: $(grep -c '<source>' "$scratch/vellumix_en.ts") words, all translated"
