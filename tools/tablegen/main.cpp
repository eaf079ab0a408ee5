// kytext_tablegen: writes the five compiled-in mapping tables of kytext,
// the small supplementary case table and the normalization table, from the
// Unicode character database.
//
//   kytext_tablegen [--data DIR] [--out DIR] [--digests FILE]
//
// The data directory is --data, else $KY_UNICODE_DATA, else the default
// that the build configured. Each file read must carry the SHA-256 listed
// in the committed digest list (scripts/unicode-VERSION.sha256); --digests
// names another list, which the tests use to reach the parser with altered
// files. Every run with the same inputs writes the same bytes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emit.hpp"
#include "mappings.hpp"
#include "normalize.hpp"
#include "ucd.hpp"

using namespace tablegen;

namespace {

const std::string unicode_version = KYTEXT_UNICODE_VERSION;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv)
{
    std::string data = KYTEXT_DEFAULT_DATA, out = KYTEXT_DEFAULT_OUT, digest_list = KYTEXT_DIGEST_LIST;
    if (const char *env = std::getenv("KY_UNICODE_DATA"); env && *env)
        data = env;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            data = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--digests") == 0 && i + 1 < argc)
            digest_list = argv[++i];
        else
            fail(std::string("usage: ") + argv[0] + " [--data DIR] [--out DIR] [--digests FILE]");
    }
    use_digests(digest_list);

    auto start = std::chrono::steady_clock::now();
    unicode_data ud = read_unicode_data(data, unicode_version);
    std::fprintf(stderr, "UnicodeData.txt read in %.3f s\n", seconds_since(start));

    auto report = [](const char *table, const std::string &figures, std::chrono::steady_clock::time_point t0) {
        std::fprintf(stderr, "%-16s %s (%.3f s)\n", table, figures.c_str(), seconds_since(t0));
    };

    auto t0 = std::chrono::steady_clock::now();
    case_mappings cases = read_case_mappings(data, unicode_version, ud);
    report("upper table", write_string_table(out, {"upper_table.cpp", "ky_upper_table",
           "Full uppercase mappings of the Basic Multilingual Plane.", {cases.special_casing_version, ud.version_line}},
           cases.upper), t0);
    t0 = std::chrono::steady_clock::now();
    report("lower table", write_string_table(out, {"lower_table.cpp", "ky_lower_table",
           "Full lowercase mappings of the Basic Multilingual Plane.", {cases.special_casing_version, ud.version_line}},
           cases.lower), t0);

    t0 = std::chrono::steady_clock::now();
    case_folding folding = read_case_folding(data, unicode_version);
    report("fold table", write_string_table(out, {"fold_table.cpp", "ky_fold_table",
           "Full case folding (status C and F) of the Basic Multilingual Plane.", {folding.version_line}},
           folding.fold), t0);

    t0 = std::chrono::steady_clock::now();
    report("supplementary", write_supplementary_tables(out, {"supplementary_case_table.hpp", "",
           "Upper case, lower case and case folding above the Basic Multilingual Plane, keys ascending.",
           {cases.special_casing_version, ud.version_line, folding.version_line}},
           {{"upper", &cases.supplementary_upper}, {"lower", &cases.supplementary_lower},
            {"fold", &folding.supplementary_fold}}), t0);

    t0 = std::chrono::steady_clock::now();
    report("unaccent table", write_string_table(out, {"unaccent_table.cpp", "ky_unaccent_table",
           "Base characters of accented letters and symbols of the Basic Multilingual Plane.", {ud.version_line}},
           unaccent_mapping(ud)), t0);

    t0 = std::chrono::steady_clock::now();
    ducet_weights ducet = read_ducet(data, unicode_version, ud);
    report("collation table", write_weight_table(out, {"ducet_table.cpp", "ky_ducet_table",
           "Collation weights: DUCET entries numbered by their collation element arrays.", {ducet.version_line, ud.version_line}},
           ducet.weights) + ", " + std::to_string(ducet.numbers) + " numbers given out", t0);

    t0 = std::chrono::steady_clock::now();
    report("normalize table", write_normalize_table(data, unicode_version, ud, out), t0);
    std::fprintf(stderr, "total %.3f s\n", seconds_since(start));
    return 0;
}
