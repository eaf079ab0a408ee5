// The benchmark data: the corpus word lists and lines, as the same bytes
// for kytext and for every peer.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace bench {

// Loads the corpus files below KYTEXT_CORPUS_DIR, dropping empty lines. Words and mixed lines are
// kept in function statics filled on first use, so pointers into them stay valid between
// benchmarks.
inline std::vector<std::string> read_lines(const std::string &file)
{
    std::vector<std::string> out;
    // A file that cannot be opened yields an empty list and no error.
    std::ifstream in(std::string(KYTEXT_CORPUS_DIR) + "/" + file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

inline const std::vector<std::string> &words()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> w;
        // The order matters: needles() picks its words by index.
        for (const char *f : {"words-en.txt", "words-de.txt", "words-fr.txt", "words-pl.txt", "words-uk.txt",
                              "words-ru.txt", "words-el.txt", "words-tr.txt", "words-ko.txt"})
            for (auto &s : read_lines(f))
                w.push_back(std::move(s));
        return w;
    }();
    return all;
}

inline const std::vector<std::string> &lines()
{
    static const std::vector<std::string> all = read_lines("lines-mixed.txt");
    return all;
}

inline size_t total_bytes(const std::vector<std::string> &v)
{
    // Counts text bytes only, without terminators or line ends.
    size_t n = 0;
    for (const auto &s : v)
        n += s.size();
    return n;
}

}  // namespace bench
