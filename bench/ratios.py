"""Prints the benchmark goals as ratios of times measured in the same run.

    python3 bench/ratios.py c_api_bench.json sqlite_bench.json
"""
import json
import sys

times = {}
rates = {}  # bytes per second, where a benchmark counts them
for path in sys.argv[1:]:
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            name = b.get("run_name", b["name"])
            if b.get("aggregate_name", "median") != "median" or b.get("run_type") == "complexity":
                continue
            times[name] = b["real_time"]
            if "bytes_per_second" in b:
                rates[name] = b["bytes_per_second"]

# (what, kytext, peer, kind, goal): "at_most" bounds kytext time / peer time,
# "at_least" bounds peer time / kytext time (how many times faster).
GOALS = [
    ("SQL upper() vs built-in upper() (lines)", "Sql_Upper_Kytext", "Sql_Upper_Builtin", "at_most", 1.0),
    ("SQL upper() vs ICU stand-in (lines)", "Sql_Upper_Kytext", "Sql_Upper_Icu", "at_least", 2.0),
    ("SQL upper() vs built-in upper() (words)", "Sql_UpperWords_Kytext", "Sql_UpperWords_Builtin", "at_most", 1.0),
    ("SQL upper() vs ICU stand-in (words)", "Sql_UpperWords_Kytext", "Sql_UpperWords_Icu", "at_least", 2.0),
    ("SQL lower() vs built-in lower()", "Sql_Lower_Kytext", "Sql_Lower_Builtin", "at_most", 1.0),
    ("SQL lower() vs ICU stand-in", "Sql_Lower_Kytext", "Sql_Lower_Icu", "at_least", 2.0),
    ("SQL unaccent() vs built-in upper()", "Sql_Unaccent_Kytext", "Sql_Upper_Builtin", "at_most", 1.0),
    ("ORDER BY VE1200 vs NOCASE", "Sql_OrderBy_VE1200", "Sql_OrderBy_Nocase", "at_most", 1.3),
    ("ORDER BY VE1200_NOCASE vs NOCASE", "Sql_OrderBy_VE1200Nocase", "Sql_OrderBy_Nocase", "at_most", 1.3),
    ("ORDER BY VE1200 vs ICU root stand-in", "Sql_OrderBy_VE1200", "Sql_OrderBy_IcuRoot", "at_least", 4.0),
    ("ORDER BY VE1200_NOCASE vs ICU root stand-in", "Sql_OrderBy_VE1200Nocase", "Sql_OrderBy_IcuRoot", "at_least", 4.0),
    ("LIKE '%ab%' throughput vs built-in", "Sql_LikeAb_Kytext", "Sql_LikeAb_Builtin", "at_least", 0.9),
    ("LIKE '%ab%' vs ICU stand-in", "Sql_LikeAb_Kytext", "Sql_LikeAb_Icu", "at_least", 3.0),
    ("LIKE '%ан%' throughput vs built-in", "Sql_LikeCyrillic_Kytext", "Sql_LikeCyrillic_Builtin", "at_least", 0.9),
    ("LIKE '%ан%' vs ICU stand-in", "Sql_LikeCyrillic_Kytext", "Sql_LikeCyrillic_Icu", "at_least", 3.0),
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

print(f"| goal | kytext | peer | ratio | target | |")
print(f"|---|---:|---:|---:|---:|---|")
for what, ours, peer, kind, goal in GOALS:
    if kind == "rate":
        if ours not in rates:
            print(f"| {what} | – | – | – | – | not measured |")
            continue
        r = rates[ours] / 1e9
        print(f"| {what} | {r:.3g} | | | ≥ {goal} | {'met' if r >= goal else 'NOT met'} |")
        continue
    if isinstance(peer, tuple):  # the fastest of the peers measured
        peer = min((p for p in peer if p in times), key=lambda p: times[p], default=peer[0])
    if ours not in times or peer not in times:
        print(f"| {what} | – | – | – | – | not measured |")
        continue
    t, p = times[ours], times[peer]
    if kind == "at_most":
        ratio, target, met = t / p, f"≤ {goal}", t / p <= goal
    elif kind == "at_least":
        ratio, target, met = p / t, f"≥ {goal}", p / t >= goal
    else:
        ratio, target, met = t / p, "", None
    verdict = "" if met is None else ("met" if met else "NOT met")
    print(f"| {what} | {t:.3g} | {p:.3g} | {ratio:.2f} | {target} | {verdict} |")

# Growth: each step multiplies the length by 4; a linear cost multiplies
# the time by about 4.
for family in ("Scale_Upper", "Scale_LikeManyPercents", "Scale_StrcasestrAdversarial", "Scale_Strcoll"):
    runs = sorted((int(n.split("/")[1]), v) for n, v in times.items() if n.startswith(family + "/"))
    if len(runs) >= 2:
        steps = " ".join(f"{b[1] / a[1]:.1f}" for a, b in zip(runs, runs[1:]))
        print(f"\n{family}: time ratio per 4x length: {steps}")
