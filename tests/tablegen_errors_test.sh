#!/usr/bin/env bash
# The generator refuses a missing file, a file of another version and a
# malformed line, naming the file and line, with a non-zero exit.
set -uo pipefail
generator=$1 data=$2 work=$3
if [ ! -f "$data/UnicodeData.txt" ]; then
  echo "skipped: no Unicode data files in $data"
  exit 77
fi
status=0
expect_failure() {  # description, expected message part
  local out
  if out=$("$generator" --data "$work/data" --out "$work/out" 2>&1); then
    echo "FAIL: $1: the generator succeeded"; status=1
  elif ! grep -qF -- "$2" <<<"$out"; then
    echo "FAIL: $1: expected \"$2\" in: $out"; status=1
  else
    echo "ok: $1: $out"
  fi
}
fresh() {
  rm -rf "$work"; mkdir -p "$work/data" "$work/out"
  cp "$data"/UnicodeData.txt "$data"/SpecialCasing.txt "$data"/CaseFolding.txt "$data"/allkeys.txt "$work/data/"
  cp "$data"/CompositionExclusions.txt "$data"/DerivedNormalizationProps.txt "$work/data/"
  chmod u+w "$work"/data/*
}

fresh; rm "$work/data/CaseFolding.txt"
expect_failure "missing file" "CaseFolding.txt: cannot open"
fresh; sed -i '1s/12.0.0/11.0.0/' "$work/data/SpecialCasing.txt"
expect_failure "wrong version" "SpecialCasing.txt:1: not the Unicode 12.0.0 file"
fresh; sed -i '/^1FA70;/d' "$work/data/UnicodeData.txt"
expect_failure "UnicodeData of another version" "UnicodeData.txt: not the Unicode 12.0.0 file"
fresh; sed -i '30s/.*/0041; X; 0061; # broken/' "$work/data/CaseFolding.txt"
expect_failure "malformed status" "CaseFolding.txt:30: unknown status"
fresh; sed -i '100s/\[/(/' "$work/data/allkeys.txt"
expect_failure "malformed collation element" "allkeys.txt:100: malformed collation element"
fresh; sed -i '5s/;/,/g' "$work/data/UnicodeData.txt"
expect_failure "malformed UnicodeData line" "UnicodeData.txt:5: expected 15 fields"
fresh; rm "$work/data/DerivedNormalizationProps.txt"
expect_failure "missing normalization properties" "DerivedNormalizationProps.txt: cannot open"
fresh; sed -i '1s/12.0.0/11.0.0/' "$work/data/CompositionExclusions.txt"
expect_failure "exclusions of another version" "CompositionExclusions.txt:1: not the Unicode 12.0.0 file"
fresh; sed -i '0,/NFC_QC; N/s/NFC_QC; N/NFC_QC; M/' "$work/data/DerivedNormalizationProps.txt"
expect_failure "a quick-check value the decompositions contradict" "NFC_QC of U+"
rm -rf "$work"
exit $status
