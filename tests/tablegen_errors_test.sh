#!/usr/bin/env bash
# The generator refuses data files whose SHA-256 is not the committed one,
# naming the file and both digests; refuses a missing file, a file of
# another version and a malformed line, naming the file and line; and
# scripts/fetch-unicode.sh checks (and fetches, here from a local mirror)
# against the same committed list. Exits 77 (skipped) without the data,
# except in CI, where the data must be there.
set -uo pipefail
generator=$1 data=$2 work=$3 list=$4 fetch=$5
if [ ! -f "$data/UnicodeData.txt" ]; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: no Unicode data files in $data: CI needs ../shared/unicode beside the checkout"
    exit 1
  fi
  echo "SKIPPED: no Unicode data files in $data (bash scripts/fetch-unicode.sh DIR, then -DKYTEXT_UNICODE_DATA=DIR)"
  exit 77
fi
status=0
report() {  # description, command's status, its output, expected status, expected message part
  if [ "$2" -ne "$4" ]; then
    echo "FAIL: $1: exit status $2, expected $4: $3"; status=1
  elif ! grep -qF -- "$5" <<<"$3"; then
    echo "FAIL: $1: expected \"$5\" in: $3"; status=1
  else
    echo "ok: $1: $(grep -F -- "$5" <<<"$3" | head -n 1)"
  fi
}
# Runs the generator on $work/data, against the committed list or the named one.
expect_failure() {  # description, expected message part[, digest list]
  local out rc
  out=$("$generator" --data "$work/data" --out "$work/out" ${3:+--digests "$3"} 2>&1); rc=$?
  [ $rc -ne 0 ] && rc=1
  report "$1" $rc "$out" 1 "$2"
}
fresh() {
  rm -rf "$work"; mkdir -p "$work/data" "$work/out"
  cp "$data"/*.txt "$work/data/"
  chmod u+w "$work"/data/*
}
# A list that matches the altered copy, so that its parser errors are reached.
altered_list() {
  (cd "$work/data" && sha256sum *.txt) >"$work/altered.sha256"
  echo "$work/altered.sha256"
}
digest_of() { sha256sum "$1" | cut -d ' ' -f 1; }
committed_digest() { awk -v n="$1" '$2 == n { print $1 }' "$list"; }

# The committed digests.
fresh; sed -i '30s/.*/&x/' "$work/data/CaseFolding.txt"
expect_failure "altered copy, its digest and the committed one named" \
  "CaseFolding.txt: SHA-256 $(digest_of "$work/data/CaseFolding.txt") differs from the committed $(committed_digest CaseFolding.txt)"
fresh; sed -i '1s/12.0.0/11.0.0/' "$work/data/SpecialCasing.txt"
expect_failure "another version's first line, refused by its digest" "SpecialCasing.txt: SHA-256"
fresh; grep -v ' allkeys.txt$' "$list" >"$work/partial.sha256"
expect_failure "a file the list does not name" "allkeys.txt: no digest listed for it" "$work/partial.sha256"
fresh; echo "not a digest  UnicodeData.txt" >"$work/bad.sha256"
expect_failure "a malformed digest list" "bad.sha256:1: expected a SHA-256 digest" "$work/bad.sha256"
for name in UnicodeData.txt SpecialCasing.txt CaseFolding.txt allkeys.txt DerivedNormalizationProps.txt \
            CompositionExclusions.txt NormalizationTest.txt; do
  [ -n "$(committed_digest "$name")" ] || { echo "FAIL: $list has no digest for $name"; status=1; }
done

# The parser, reached through a list that matches the altered files.
fresh; rm "$work/data/CaseFolding.txt"
expect_failure "missing file" "CaseFolding.txt: cannot open"
fresh; sed -i '1s/12.0.0/11.0.0/' "$work/data/SpecialCasing.txt"
expect_failure "wrong version" "SpecialCasing.txt:1: not the Unicode 12.0.0 file" "$(altered_list)"
fresh; sed -i '/^1FA70;/d' "$work/data/UnicodeData.txt"
expect_failure "UnicodeData of another version" "UnicodeData.txt: not the Unicode 12.0.0 file" "$(altered_list)"
fresh; sed -i '30s/.*/0041; X; 0061; # broken/' "$work/data/CaseFolding.txt"
expect_failure "malformed status" "CaseFolding.txt:30: unknown status" "$(altered_list)"
fresh; sed -i '100s/\[/(/' "$work/data/allkeys.txt"
expect_failure "malformed collation element" "allkeys.txt:100: malformed collation element" "$(altered_list)"
fresh; sed -i '5s/;/,/g' "$work/data/UnicodeData.txt"
expect_failure "malformed UnicodeData line" "UnicodeData.txt:5: expected 15 fields" "$(altered_list)"
fresh; rm "$work/data/DerivedNormalizationProps.txt"
expect_failure "missing normalization properties" "DerivedNormalizationProps.txt: cannot open"
fresh; sed -i '1s/12.0.0/11.0.0/' "$work/data/CompositionExclusions.txt"
expect_failure "exclusions of another version" "CompositionExclusions.txt:1: not the Unicode 12.0.0 file" "$(altered_list)"
fresh; sed -i '0,/NFC_QC; N/s/NFC_QC; N/NFC_QC; M/' "$work/data/DerivedNormalizationProps.txt"
expect_failure "a quick-check value the decompositions contradict" "NFC_QC of U+" "$(altered_list)"

# scripts/fetch-unicode.sh: the files as they are, an altered copy, and
# fetching from a mirror (no network here: a file:// copy of the data).
out=$(bash "$fetch" "$data" 2>&1); report "fetch-unicode.sh accepts the data as it is" $? "$out" 0 "ok: allkeys.txt"
fresh; sed -i '3s/.*/&x/' "$work/data/allkeys.txt"
out=$(bash "$fetch" "$work/data" 2>&1)
report "fetch-unicode.sh refuses an altered copy" $? "$out" 1 \
  "allkeys.txt: SHA-256 $(digest_of "$work/data/allkeys.txt") differs from the committed $(committed_digest allkeys.txt)"
out=$(KYTEXT_UNICODE_MIRROR="file://$data" bash "$fetch" "$work/fetched" 2>&1)
report "fetch-unicode.sh fetches every listed file and checks it" $? "$out" 0 "ok: NormalizationTest.txt"
[ "$(ls "$work/fetched" | wc -l)" -eq "$(wc -l <"$list")" ] || { echo "FAIL: not every listed file fetched"; status=1; }
out=$(KYTEXT_UNICODE_MIRROR="file://$work/data" bash "$fetch" "$work/fetched-altered" 2>&1)
report "fetch-unicode.sh refuses an altered download" $? "$out" 1 "allkeys.txt: SHA-256"
rm -rf "$work"
exit $status
