#pragma once
// Argument handling shared by the tools in tools/: -h/--help prints the usage and exits 0;
// an option the tool does not know, or one argument too many, prints the usage and exits 2,
// so a typo (or a --help) never becomes the name of an output file.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

struct ToolArgs {
    std::vector<std::string> positional;
    std::set<std::string> flags;  // the known flags that were given
    [[nodiscard]] bool Has(const std::string& flag) const { return flags.count(flag) > 0; }
    // The positional argument `i`, or `fallback` when it was not given.
    [[nodiscard]] std::string At(std::size_t i, std::string fallback) const {
        return i < positional.size() ? positional[i] : std::move(fallback);
    }
};

// Answers the exit code to stop with, or -1 to go on with `out` filled. `usage` is the whole
// help text (first line "Usage: ...").
inline int ParseToolArgs(int argc, char** argv, const char* usage, const std::set<std::string>& knownFlags,
                         std::size_t maxPositional, ToolArgs& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') {
            if (!knownFlags.count(a)) {
                std::fprintf(stderr, "%s: unknown option %s\n%s", argv[0], a.c_str(), usage);
                return 2;
            }
            out.flags.insert(a);
            continue;
        }
        if (out.positional.size() == maxPositional) {
            std::fprintf(stderr, "%s: unexpected argument %s\n%s", argv[0], a.c_str(), usage);
            return 2;
        }
        out.positional.push_back(a);
    }
    return -1;
}
