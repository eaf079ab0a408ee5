/*
 * Loads data files whole, checks them against a list of SHA-256 digests and parses their lines
 * into fields and codepoints. use_digests fills one process-wide list and must run before
 * read_lines, which otherwise stops the program. read_lines hands each line with content to a
 * callback, which can split it with fields and convert the parts with hex and hex_sequence. Errors
 * end the process through fail, so no caller has a failure result to test.
 */
#include "ucd.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "sha256.hpp"

namespace tablegen {

void fail(const source_line &where, const std::string &message)
{
    // Number 0 stands for the file as a whole, so the message then leaves the line out.
    if (where.number > 0)
        std::fprintf(stderr, "kytext_tablegen: %s:%d: %s\n", where.file.c_str(), where.number, message.c_str());
    else
        std::fprintf(stderr, "kytext_tablegen: %s: %s\n", where.file.c_str(), message.c_str());
    std::exit(1);
}

void fail(const std::string &message)
{
    std::fprintf(stderr, "kytext_tablegen: %s\n", message.c_str());
    std::exit(1);
}

namespace {

std::string_view trim(std::string_view s)
{
    // Including '\r' lets files with CRLF line ends parse like those with plain '\n'.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

namespace {

struct digest_list {
    std::string file;                           // where the digests come from, for messages
    std::map<std::string, std::string> digest;  // by file name
};

digest_list &digests()
{
    static digest_list list;
    return list;
}

bool is_hex_digest(std::string_view s)
{
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void check_digest(const source_line &where, const std::string &bytes)
{
    // The lookup key is where.file, so the list must name files exactly as read_lines is given
    // them, without the directory.
    const digest_list &list = digests();
    if (list.file.empty())
        fail(where, "no digest list to check the file against");
    auto it = list.digest.find(where.file);
    if (it == list.digest.end())
        fail(where, "no digest listed for it in " + list.file);
    std::string actual = sha256_hex(bytes);
    if (actual != it->second)
        fail(where, "SHA-256 " + actual + " differs from the committed " + it->second + " (" + list.file +
                        "): another version or an altered copy; scripts/fetch-unicode.sh fetches and checks the files");
}

}  // namespace

void use_digests(const std::string &list_file)
{
    digest_list &list = digests();
    // A second call replaces the earlier list rather than adding to it.
    list = {list_file, {}};
    source_line where{list_file, 0};
    std::ifstream in(list_file);
    if (!in)
        fail(where, "cannot open the digest list");
    for (std::string line; std::getline(in, line);) {
        where.number++;
        std::string_view l = trim(line);
        // 67 is 64 digits, two separators and at least one character of name; testing it first
        // keeps the indexing below in bounds.
        if (l.empty())
            continue;
        // "DIGEST  NAME", or "DIGEST *NAME" for sha256sum's binary mode.
        if (l.size() < 67 || !is_hex_digest(l.substr(0, 64)) || l[64] != ' ' || (l[65] != ' ' && l[65] != '*'))
            fail(where, "expected a SHA-256 digest, two spaces and a file name");
        // If a name is listed twice, the later line wins.
        list.digest[std::string(l.substr(66))] = std::string(l.substr(0, 64));
    }
    if (list.digest.empty())
        fail(where, "the digest list is empty");
}

std::string read_lines(const std::string &dir, const std::string &name, const std::string &version,
                       const std::function<void(const source_line &, std::string_view)> &each)
{
    source_line where{name, 0};
    // Binary mode keeps newline translation out, so the digest covers the bytes as stored.
    std::ifstream in(dir + "/" + name, std::ios::binary);
    if (!in)
        fail(where, "cannot open " + dir + "/" + name);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check_digest(where, bytes);

    std::string version_line;
    std::string stem = name.substr(0, name.rfind('.'));
    // A final '\n' leaves at equal to the size and yields no extra empty line; without one, the
    // last line ends at the size and is still delivered.
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + at, end - at);
        at = end + 1;
        where.number++;
        // For "Scripts.txt" and version "12.0.0" the first line must read "# Scripts-12.0.0.txt".
        if (where.number == 1 && !version.empty()) {
            std::string expected = "# " + stem + "-" + version + ".txt";
            if (trim(line) != expected)
                fail(where, "not the Unicode " + version + " file: the first line should be \"" + expected + "\"");
            version_line = std::string(trim(line.substr(1)));
        }
        std::string_view body = line;
        size_t hash = body.find('#');
        if (hash != std::string_view::npos)
            body = body.substr(0, hash);
        body = trim(body);
        // Skipped lines were still counted above, so reported numbers match the file. The view
        // points into bytes, so a callback must copy whatever it keeps after read_lines returns.
        if (!body.empty())
            each(where, body);
    }
    if (where.number == 0)
        fail(where, "the file is empty");
    return version_line;
}

// The results are views into the line and live no longer than its buffer. Empty fields are kept,
// so positions stay fixed: "a;;b" gives three fields, "a;" gives two, and an empty line gives one.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (;;) {
        size_t semi = line.find(';');
        out.push_back(trim(line.substr(0, semi)));
        if (semi == std::string_view::npos)
            return out;
        line = line.substr(semi + 1);
    }
}

uint32_t hex(const source_line &where, std::string_view text)
{
    // Six digits at most keep v below 2^24, so it cannot overflow before the range check.
    if (text.empty() || text.size() > 6)
        fail(where, "malformed codepoint \"" + std::string(text) + "\"");
    uint32_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            fail(where, "malformed codepoint \"" + std::string(text) + "\"");
        v = v * 16 + uint32_t(d);
    }
    if (v > 0x10FFFF)
        fail(where, "codepoint out of range \"" + std::string(text) + "\"");
    return v;
}

std::vector<uint32_t> hex_sequence(const source_line &where, std::string_view text)
{
    std::vector<uint32_t> out;
    // Trimming on each pass drops the space left in front by the last step, and runs of spaces
    // too. "0041 0301" gives {0x41, 0x301}; blank text gives an empty vector.
    while (!(text = trim(text)).empty()) {
        size_t sp = text.find(' ');
        out.push_back(hex(where, text.substr(0, sp)));
        if (sp == std::string_view::npos)
            break;
        text = text.substr(sp);
    }
    return out;
}

}  // namespace tablegen
