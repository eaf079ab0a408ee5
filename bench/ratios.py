"""Prints the benchmark goals as ratios of times measured in the same run.

    python3 bench/ratios.py [--smoke] c_api_bench.json sqlite_bench.json

Each time is the median of the benchmark's repetitions, and the verdicts
are the medians'; beside each ratio, that of the two sides' fastest
repetitions. With --smoke (one brief pass) the ratios are printed without verdicts: a
pass that short measures nothing worth judging. Refuses, with exit status
1, to report over benchmarks that processed no bytes (an empty corpus).
"""
import collections
import json
import re
import statistics
import sys

args = sys.argv[1:]
smoke = "--smoke" in args
paths = [a for a in args if a != "--smoke"]

# Each benchmark's repetitions: the time (and the rate) of a benchmark is
# their median, as Google Benchmark's own aggregate gives; the fastest of
# them is kept beside it.
reps = collections.defaultdict(list)
rep_rates = collections.defaultdict(list)
no_data = []
for path in paths:
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration":
                continue
            # A benchmark that sets its own repetitions carries them in its name.
            name = re.sub(r"/repeats:[0-9]+", "", b.get("run_name", b["name"]))
            reps[name].append(b["real_time"])
            if b.get("bytes_per_second", 1) == 0 and name not in no_data:
                no_data.append(name)
            if "bytes_per_second" in b:
                rep_rates[name].append(b["bytes_per_second"])
times = {n: statistics.median(v) for n, v in reps.items()}
fastest = {n: min(v) for n, v in reps.items()}
rates = {n: statistics.median(v) for n, v in rep_rates.items()}

if no_data:
    sys.exit(f"bench/ratios.py: {len(no_data)} benchmarks processed no bytes ({', '.join(no_data[:5])}"
             f"{', ...' if len(no_data) > 5 else ''}): the corpus is missing or empty; no figures reported")
if smoke:
    print("Smoke run: one brief pass, to check that every benchmark runs; no goal is judged.\n")

# (what, kytext, peer, kind, goal): "at_most" bounds kytext time / peer time,
# "at_least" bounds peer time / kytext time (how many times faster); "info"
# and "info_faster" show those ratios without a goal.
GOALS = [
    ("SQL upper() vs built-in upper() (lines)", "Sql_Upper_Kytext", "Sql_Upper_Builtin", "at_most", 1.0),
    ("SQL upper() vs ICU stand-in (lines)", "Sql_Upper_Kytext", "Sql_Upper_Icu", "at_least", 3.0),
    ("SQL upper() vs built-in upper() (words)", "Sql_UpperWords_Kytext", "Sql_UpperWords_Builtin", "at_most", 1.0),
    ("SQL upper() vs ICU stand-in (words)", "Sql_UpperWords_Kytext", "Sql_UpperWords_Icu", "at_least", 3.0),
    ("SQL upper() vs built-in upper() (million names)", "Sql_UpperNames_Kytext", "Sql_UpperNames_Builtin", "at_most", 1.0),
    ("SQL upper() vs ICU stand-in (million names)", "Sql_UpperNames_Kytext", "Sql_UpperNames_Icu", "at_least", 3.0),
    ("SQL lower() vs built-in lower()", "Sql_Lower_Kytext", "Sql_Lower_Builtin", "at_most", 1.0),
    ("SQL lower() vs ICU stand-in", "Sql_Lower_Kytext", "Sql_Lower_Icu", "at_least", 3.0),
    ("SQL lower() vs built-in lower() (words)", "Sql_LowerWords_Kytext", "Sql_LowerWords_Builtin", "at_most", 1.0),
    ("SQL lower() vs ICU stand-in (words)", "Sql_LowerWords_Kytext", "Sql_LowerWords_Icu", "at_least", 3.0),
    ("SQL lower() vs built-in lower() (million names)", "Sql_LowerNames_Kytext", "Sql_LowerNames_Builtin", "at_most", 1.0),
    ("SQL unaccent() vs built-in upper()", "Sql_Unaccent_Kytext", "Sql_Upper_Builtin", "at_most", 1.0),
    ("SQL unaccent() vs built-in upper() (words)", "Sql_UnaccentWords_Kytext", "Sql_UpperWords_Builtin", "at_most", 1.0),
    ("SQL unaccent() vs built-in upper() (million names)", "Sql_UnaccentNames_Kytext", "Sql_UpperNames_Builtin", "at_most", 1.0),
    ("ORDER BY VE1200 vs NOCASE", "Sql_OrderBy_VE1200", "Sql_OrderBy_Nocase", "at_most", 1.05),
    ("ORDER BY VE1200_NOCASE vs NOCASE", "Sql_OrderBy_VE1200Nocase", "Sql_OrderBy_Nocase", "at_most", 1.1),
    ("ORDER BY VE1200 vs ICU root stand-in", "Sql_OrderBy_VE1200", "Sql_OrderBy_IcuRoot", "at_least", 5.0),
    ("ORDER BY VE1200_NOCASE vs ICU root stand-in", "Sql_OrderBy_VE1200Nocase", "Sql_OrderBy_IcuRoot", "at_least", 5.0),
    ("CREATE INDEX VE1200 vs NOCASE", "Sql_Index_VE1200", "Sql_Index_Nocase", "at_most", 1.05),
    ("CREATE INDEX VE1200_NOCASE vs NOCASE", "Sql_Index_VE1200Nocase", "Sql_Index_Nocase", "at_most", 1.1),
    ("CREATE INDEX VE1200 vs ICU root stand-in", "Sql_Index_VE1200", "Sql_Index_IcuRoot", "at_least", 5.0),
    ("CREATE INDEX VE1200_NOCASE vs ICU root stand-in", "Sql_Index_VE1200Nocase", "Sql_Index_IcuRoot", "at_least", 5.0),
    ("ORDER BY, a million rows, VE1200 vs NOCASE", "Sql_OrderByMillion_VE1200", "Sql_OrderByMillion_Nocase", "at_most", 1.05),
    ("ORDER BY, a million rows, VE1200_NOCASE vs NOCASE", "Sql_OrderByMillion_VE1200Nocase", "Sql_OrderByMillion_Nocase", "at_most", 1.1),
    ("ORDER BY, a million rows, VE1200 vs ICU root stand-in", "Sql_OrderByMillion_VE1200", "Sql_OrderByMillion_IcuRoot", "at_least", 5.0),
    ("ORDER BY, a million rows, VE1200_NOCASE vs ICU root stand-in", "Sql_OrderByMillion_VE1200Nocase", "Sql_OrderByMillion_IcuRoot", "at_least", 5.0),
    ("CREATE INDEX, a million rows, VE1200 vs NOCASE", "Sql_IndexMillion_VE1200", "Sql_IndexMillion_Nocase", "at_most", 1.05),
    ("CREATE INDEX, a million rows, VE1200_NOCASE vs NOCASE", "Sql_IndexMillion_VE1200Nocase", "Sql_IndexMillion_Nocase", "at_most", 1.1),
    ("CREATE INDEX, a million rows, VE1200 vs ICU root stand-in", "Sql_IndexMillion_VE1200", "Sql_IndexMillion_IcuRoot", "at_least", 5.0),
    ("CREATE INDEX, a million rows, VE1200_NOCASE vs ICU root stand-in", "Sql_IndexMillion_VE1200Nocase", "Sql_IndexMillion_IcuRoot", "at_least", 5.0),
    ("LIKE '%ab%' throughput vs built-in", "Sql_LikeAb_Kytext", "Sql_LikeAb_Builtin", "at_least", 1.0),
    ("LIKE '%ab%' vs ICU stand-in", "Sql_LikeAb_Kytext", "Sql_LikeAb_Icu", "at_least", 3.0),
    ("LIKE '%ан%' throughput vs built-in", "Sql_LikeCyrillic_Kytext", "Sql_LikeCyrillic_Builtin", "at_least", 1.0),
    ("LIKE '%ан%' vs ICU stand-in", "Sql_LikeCyrillic_Kytext", "Sql_LikeCyrillic_Icu", "at_least", 3.0),
    ("LIKE absent literal throughput vs built-in (lines)", "Sql_LikeAbsent_Kytext", "Sql_LikeAbsent_Builtin", "at_least", 1.0),
    ("LIKE '%ab%' throughput vs built-in (words)", "Sql_LikeAbWords_Kytext", "Sql_LikeAbWords_Builtin", "at_least", 1.0),
    ("LIKE '%ан%' throughput vs built-in (words)", "Sql_LikeCyrillicWords_Kytext", "Sql_LikeCyrillicWords_Builtin", "at_least", 1.0),
    ("LIKE absent literal throughput vs built-in (words)", "Sql_LikeAbsentWords_Kytext", "Sql_LikeAbsentWords_Builtin", "at_least", 1.0),
    ("LIKE long literal, 400,000 codepoints, vs built-in", "Worst_LongLiteral_Kytext/400000", "Worst_LongLiteral_Builtin/400000", "at_least", 1.0),
    ("LIKE many '%', 400,000 codepoints, vs built-in (times faster)", "Worst_ManyPercents_Kytext/400000", "Worst_ManyPercents_Builtin/400000", "info_faster", 0),
    ("LIKE many '_', 400,000 codepoints, vs built-in (times faster)", "Worst_ManyUnderscores_Kytext/400000", "Worst_ManyUnderscores_Builtin/400000", "info_faster", 0),
    ("sort by ky_strcoll vs memcmp sort", "Sort_KyStrcoll", "Sort_Memcmp", "at_most", 2.0),
    ("sort by ky_strcasecoll vs memcmp sort", "Sort_KyStrcasecoll", "Sort_Memcmp", "at_most", 2.5),
    ("(peer) sort by ICU root collator vs memcmp sort", "Sort_IcuCollator", "Sort_Memcmp", "info", 0),
    ("ky_strcasecoll vs u_strCaseCompare (word, UPPER)", "CaseCompare_KyStrcasecoll", "CaseCompare_IcuStrCaseCompare", "at_least", 1.5),
    ("ky_strcasecoll vs libunistring u8_casecmp", "CaseCompare_KyStrcasecoll", "CaseCompare_Libunistring", "info", 0),
    ("ky_strcasestr vs ICU fold + memmem", "Search_KyStrcasestr", "Search_IcuFoldThenMemmem", "at_least", 2.0),
    ("ky_strcasestr vs ICU usearch", "Search_KyStrcasestr", "Search_IcuUsearch", "at_least", 10.0),
    ("ky_strstr vs ICU usearch", "Search_KyStrstr", "Search_IcuUsearch", "at_least", 10.0),
    ("ky_strlen vs decoder-call floor", "Kytext_Strlen", "Floor_DecoderCalls", "at_most", 1.5),
    ("ky_strchr vs decoder-call floor", "Kytext_Strchr", "Floor_DecoderCalls", "at_most", 1.5),
    ("ky_utf8_validread vs decoder-call floor", "Kytext_Utf8Validread", "Floor_DecoderCalls", "at_most", 1.5),
    ("ky_transformstr vs decoder+encoder floor", "Kytext_Transformstr", "Floor_DecoderEncoderCalls", "at_most", 2.0),
    ("(floor) ky_strcasestr vs decoder-call floor", "Search_KyStrcasestr", "Floor_DecoderCalls", "info", 0),
    # The direct interface.
    ("sort by ky_utf8_coll vs memcmp sort", "Direct_Sort_Coll", "Direct_Sort_Memcmp", "at_most", 1.5),
    ("sort by ky_utf8_casecoll vs memcmp sort", "Direct_Sort_Casecoll", "Direct_Sort_Memcmp", "at_most", 1.7),
    ("ky_utf8_sortkey + memcmp sort vs memcmp sort", "Direct_Sort_SortKeys", "Direct_Sort_Memcmp", "at_most", 1.5),
    ("ky_utf8_casesortkey + memcmp sort vs memcmp sort", "Direct_Sort_CaseSortKeys", "Direct_Sort_Memcmp", "at_most", 1.5),
    ("(peer) sort by ICU root collator vs memcmp sort of pairs", "Sort_IcuCollator", "Direct_Sort_Memcmp", "info", 0),
    ("ky_utf8_upper vs ucasemap_utf8ToUpper (words)", "Direct_Upper_Words", "Direct_Upper_Words_Icu", "at_least", 3.0),
    ("ky_utf8_upper vs ucasemap_utf8ToUpper (lines)", "Direct_Upper_Lines", "Direct_Upper_Lines_Icu", "at_least", 3.0),
    ("ky_utf8_fold vs ucasemap_utf8FoldCase (words)", "Direct_Fold_Words", "Direct_Fold_Words_Icu", "at_least", 3.0),
    ("ky_utf8_fold vs ucasemap_utf8FoldCase (lines)", "Direct_Fold_Lines", "Direct_Fold_Lines_Icu", "at_least", 3.0),
    ("ky_utf8_fold vs utf8proc_map CASEFOLD (words)", "Direct_Fold_Words", "Direct_Fold_Words_Utf8proc", "info", 0),
    ("ky_utf8_fold vs utf8proc_map CASEFOLD (lines)", "Direct_Fold_Lines", "Direct_Fold_Lines_Utf8proc", "info", 0),
    ("ky_utf8_casefind vs ICU fold + memmem", "Direct_Casefind_Lines", "Search_IcuFoldThenMemmem", "at_least", 2.0),
    ("ky_utf8_casefind vs ICU usearch", "Direct_Casefind_Lines", "Search_IcuUsearch", "at_least", 10.0),
    ("ky_utf8_find vs ICU usearch", "Direct_Find_Lines", "Search_IcuUsearch", "at_least", 10.0),
    ("ky_utf8_valid vs ICU U8_NEXT loop (lines)", "Direct_Valid_Lines", "Direct_Valid_Lines_IcuU8Next", "at_least", 3.0),
    ("ky_utf8_valid vs utf8proc_iterate loop (lines)", "Direct_Valid_Lines", "Direct_Valid_Lines_Utf8proc", "info", 0),
    ("ky_utf8_valid vs ICU U8_NEXT loop (ASCII, 64 MB)", "Direct_Valid_Ascii", "Direct_Valid_Ascii_IcuU8Next", "info", 0),
    ("prefix search: ky_casesortkey index vs stock indexed LIKE", "Sql_PrefixSearch_Kytext", "Sql_PrefixSearch_Builtin", "at_most", 3.0),
    ("(peer) kytext LIKE 'abc%' (reads every row) vs stock indexed LIKE", "Sql_PrefixSearch_KytextLike", "Sql_PrefixSearch_Builtin", "info", 0),
    # Normalization: a tuple of peers is the fastest of them; "rate" bounds
    # kytext's bytes per second, in GB/s.
    ("NFC of the lines vs ICU", "Kytext/Nfc_Lines", ("IcuUtf8/Nfc_Lines", "IcuUtf16/Nfc_Lines"), "at_least", 2.0),
    ("NFD of the lines vs ICU", "Kytext/Nfd_Lines", ("IcuUtf8/Nfd_Lines", "IcuUtf16/Nfd_Lines"), "at_least", 2.0),
    ("NFC of the words vs ICU", "Kytext/Nfc_Words", ("IcuUtf8/Nfc_Words", "IcuUtf16/Nfc_Words"), "at_least", 2.0),
    ("NFD of the words vs ICU", "Kytext/Nfd_Words", ("IcuUtf8/Nfd_Words", "IcuUtf16/Nfd_Words"), "at_least", 2.0),
    ("is_normalized (NFC) of the lines vs ICU isNormalized", "KytextIsNormalized/Nfc_Lines",
     ("IcuUtf8IsNormalized/Nfc_Lines", "IcuUtf16IsNormalized/Nfc_Lines"), "at_least", 2.0),
    ("is_normalized (NFC) of the words vs ICU isNormalized", "KytextIsNormalized/Nfc_Words",
     ("IcuUtf8IsNormalized/Nfc_Words", "IcuUtf16IsNormalized/Nfc_Words"), "at_least", 2.0),
    ("NFC of normalized lines vs memcpy + validation", "Kytext/Nfc_Lines", "Floor_MemcpyValidate/Lines", "at_most", 1.5),
    ("NFC of normalized ASCII, GB/s", "Kytext/Nfc_Ascii", None, "rate", 2.0),
    ("(peer) NFC of the lines vs utf8proc", "Kytext/Nfc_Lines", "Utf8proc/Nfc_Lines", "info", 0),
    ("(peer) NFD of the lines vs utf8proc", "Kytext/Nfd_Lines", "Utf8proc/Nfd_Lines", "info", 0),
    ("(peer) NFC of NFD lines vs ICU", "Kytext/Nfc_NfdLines", ("IcuUtf8/Nfc_NfdLines", "IcuUtf16/Nfc_NfdLines"), "info", 0),
    ("(peer) NFKC of the lines vs ICU", "Kytext/Nfkc_Lines", "IcuUtf8/Nfkc_Lines", "info", 0),
    ("(peer) NFKD of the lines vs ICU", "Kytext/Nfkd_Lines", "IcuUtf8/Nfkd_Lines", "info", 0),
    ("(floor) is_normalized of the words vs the walk over them alone", "KytextIsNormalized/Nfc_Words",
     "Floor_Walk/Words", "info", 0),
]

# Throughput goals, in GB/s: (what, benchmark, at least, beside).
THROUGHPUT = [
    ("ky_utf8_valid on ASCII (64 MB)", "Direct_Valid_Ascii", 8.0, "Direct_Memcpy_Ascii"),
]

# The verdict is the medians'; the ratio of the fastest repetitions, shown
# beside it, is what each side takes when the machine's neighbours leave
# it alone.
print(f"| goal | kytext | peer | ratio | target | | ratio of the fastest |")
print(f"|---|---:|---:|---:|---:|---|---:|")
for what, ours, peer, kind, goal in GOALS:
    if kind == "rate":
        if ours not in rates:
            print(f"| {what} | – | – | – | – | not measured |")
            continue
        r = rates[ours] / 1e9
        print(f"| {what} | {r:.3g} | | | ≥ {goal} | {'' if smoke else 'met' if r >= goal else 'NOT met'} | |")
        continue
    if isinstance(peer, tuple):  # the fastest of the peers measured
        peer = min((p for p in peer if p in times), key=lambda p: times[p], default=peer[0])
    if ours not in times or peer not in times:
        print(f"| {what} | – | – | – | – | not measured |")
        continue
    t, p = times[ours], times[peer]
    faster = kind in ("at_least", "info_faster")
    ratio = p / t if faster else t / p
    best = fastest[peer] / fastest[ours] if faster else fastest[ours] / fastest[peer]
    if kind == "at_most":
        target, met = f"≤ {goal}", ratio <= goal
    elif kind == "at_least":
        target, met = f"≥ {goal}", ratio >= goal
    else:
        target, met = "", None
    verdict = "" if met is None or smoke else ("met" if met else "NOT met")
    print(f"| {what} | {t:.3g} | {p:.3g} | {ratio:.2f} | {target} | {verdict} | {'' if smoke else f'{best:.2f}'} |")

print()
print("| throughput | kytext | memcpy beside it | target | |")
print("|---|---:|---:|---:|---|")
for what, ours, goal, beside in THROUGHPUT:
    if ours not in rates:
        print(f"| {what} | – | – | – | not measured |")
        continue
    r, m = rates[ours] / 1e9, rates.get(beside, 0) / 1e9
    print(f"| {what} | {r:.1f} GB/s | {m:.1f} GB/s | ≥ {goal} GB/s | {'' if smoke else 'met' if r >= goal else 'NOT met'} |")

# Growth: each step multiplies the length by 4; a linear cost multiplies
# the time by about 4.
for family in ("Scale_Upper", "Scale_LikeManyPercents", "Scale_StrcasestrAdversarial", "Scale_Strcoll"):
    runs = sorted((int(n.split("/")[1]), v) for n, v in times.items() if n.startswith(family + "/"))
    if len(runs) >= 2:
        steps = " ".join(f"{b[1] / a[1]:.1f}" for a, b in zip(runs, runs[1:]))
        print(f"\n{family}: time ratio per 4x length: {steps}")

# The worst cases of LIKE: each step doubles the text. Linear work, text
# length plus pattern length, doubles the time that each step adds.
for family in ("Worst_LongLiteral_Kytext", "Worst_ManyPercents_Kytext", "Worst_ManyUnderscores_Kytext"):
    runs = sorted((int(n.split("/")[1]), v) for n, v in times.items() if n.startswith(family + "/"))
    if len(runs) >= 3:
        steps = " ".join(f"{b[1] / a[1]:.1f}" for a, b in zip(runs, runs[1:]))
        added = [b[1] - a[1] for a, b in zip(runs, runs[1:])]
        growth = " ".join(f"{b / a:.1f}" for a, b in zip(added, added[1:]))
        print(f"\n{family}: time ratio per 2x length: {steps}; ratio of the time added per step: {growth}")
