// The needles of the search benchmarks: words of the corpus in upper case,
// cut to at most six bytes on a character boundary, so that only a search
// that ignores case finds them in the lines.
#pragma once

#include <string>
#include <vector>

#include "corpus.hpp"
#include "kytext.h"

namespace bench {

inline const std::vector<std::string> &needles()
{
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        const auto &w = words();
        for (size_t i = 0; i < w.size() && v.size() < 16; i += 997) {
            std::string up(w[i].size() * 3, '\0');
            up.resize(ky_utf8_upper(reinterpret_cast<uint8_t *>(up.data()), up.size(),
                                    reinterpret_cast<const uint8_t *>(w[i].data()), w[i].size()));
            size_t cut = up.size() < 6 ? up.size() : 6;
            while (cut > 0 && cut < up.size() && (static_cast<unsigned char>(up[cut]) & 0xC0) == 0x80)
                cut--;
            v.push_back(up.substr(0, cut));
        }
        return v;
    }();
    return n;
}

}  // namespace bench
