/*
 * Turns the command line into AppOptions, or into a printed message and an exit code.
 * ParseCommandLine declares the options to CLI11 and takes numbers, sizes and frame lists as plain
 * text; the helpers above it then convert that text, and the options are checked against one
 * another. A helper reports a bad value by throwing UsageError, which ParseCommandLine catches and
 * prints, so callers see just the code. Options that the program adds arrive as ExtraOption
 * entries and end up as text in a map by name, which AppOptions::Value and Flag read.
 */
#include "platform/app/command_line.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>

#include <unistd.h>

#include <CLI/CLI.hpp>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A bad value: the message is printed by the caller.
struct UsageError {
    std::string message;
};

// The user's text, shortened when it is long (a 400-digit number helps nobody).
std::string Shown(const std::string& text) {
    // Text of up to 40 characters is shown whole; a longer one is cut to 37 characters plus three
    // dots, again 40.
    return "\"" + (text.size() > 40 ? text.substr(0, 37) + "..." : text) + "\"";
}

// Parses text as one whole number within min and max, both included. from_chars skips no spaces
// and accepts no plus sign, and ptr must reach the end, so "12x" and " 12" are refused. For an
// unsigned type "-1" is not a number at all, while for a signed type it parses and then fails the
// range test.
template <class I>
I ParseWhole(const std::string& option, const std::string& text, I min, I max, const char* what) {
    I value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    // True both for a number too large for the type and for one that parsed whole but lies outside
    // min and max. It only adds the "(out of range)" hint; the test below refuses the value in
    // either case.
    const bool outOfRange =
        ec == std::errc::result_out_of_range || (ec == std::errc() && ptr == end && (value < min || value > max));
    if (outOfRange || ec != std::errc() || ptr != end || text.empty())
        throw UsageError{option + ": expected " + what + " from " + range + ", got " + Shown(text) +
                         (outOfRange ? " (out of range)" : "")};
    return value;
}

double ParseSeconds(const std::string& option, const std::string& text, double max) {
    char* end = nullptr;
    // strtod sets errno on overflow or underflow but does not clear it on success, so an old
    // ERANGE would otherwise refuse a good value.
    errno = 0;
    const double v = text.empty() ? std::nan("") : std::strtod(text.c_str(), &end);
    // The end test refuses trailing text: "1/60" stops at the slash after reading 1. Empty text is
    // tested first, as end is still null then.
    const bool whole = !text.empty() && end == text.c_str() + text.size();
    if (!whole || !std::isfinite(v) || errno == ERANGE || v <= 0 || v > max)
        throw UsageError{option + ": expected seconds, more than 0 and at most " + std::to_string(static_cast<int>(max)) +
                         ", got " + Shown(text)};
    return v;
}

void ParseWindow(const std::string& text, AppOptions& o) {
    const auto x = text.find_first_of("xX");
    // Built up front so that a missing x, a bad width and a bad height give the same message with
    // the full text, in place of the one from ParseWhole.
    const auto bad = UsageError{"--window: expected WxH with sides from 1 to 16384, for example 720x1280, got " + Shown(text)};
    if (x == std::string::npos) throw bad;
    try {
        // "720x1280" splits at index 3 into "720" and "1280". The split is at the first x, so
        // "720x1280x2" leaves "1280x2" as the height and is refused.
        o.windowWidth = ParseWhole<int>("--window", text.substr(0, x), 1, 16384, "a width");
        o.windowHeight = ParseWhole<int>("--window", text.substr(x + 1), 1, 16384, "a height");
    } catch (const UsageError&) {
        throw bad;
    }
}

// A file the run is asked to write: its folder must exist and take files.
void CheckWritable(const std::string& option, const std::string& file) {
    if (file.empty()) throw UsageError{option + ": expected a file name"};
    const fs::path p(file);
    // The error_code overloads answer false when a path cannot be examined. The throwing ones
    // would raise filesystem_error, which the handler for UsageError does not catch.
    std::error_code ec;
    if (fs::is_directory(p, ec)) throw UsageError{option + ": " + file + " is a folder, not a file"};
    if (fs::exists(p, ec)) {
        // An existing file needs write permission of its own; the folder is not tested, since no
        // new entry has to be made in it.
        if (::access(p.c_str(), W_OK) != 0) throw UsageError{option + ": cannot write " + file + ": it is read-only"};
        return;
    }
    // A plain name such as "run.json" has no parent path, so the current folder is tested.
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec)) throw UsageError{option + ": cannot write " + file + ": the folder " + dir.string() + " does not exist"};
    if (::access(dir.c_str(), W_OK) != 0)
        throw UsageError{option + ": cannot write " + file + ": the folder " + dir.string() + " is not writable"};
}

}  // namespace

const char* ProgramVersion() { return SC_VERSION; }

bool AppOptions::Flag(std::string_view name) const {
    // An option that is not in the map reads as false, and so does any text other than exactly
    // "true".
    const std::string* v = Value(name);
    return v && *v == "true";
}

std::string AppOptions::ScreenshotFile(long long frame) const {
    // With several frames each needs a file of its own: "out/shot.png" and frame 10 give
    // "out/shot-10.png". With one frame or none listed the name is used unchanged.
    if (screenshotFrames.size() <= 1) return screenshot;
    const fs::path p(screenshot);
    return (p.parent_path() / (p.stem().string() + "-" + std::to_string(frame) + p.extension().string())).string();
}

// The name must be spelled as in ExtraOption::name. The pointer leads into the extra map, so it
// must not outlive these options; null means there is no such entry.
const std::string* AppOptions::Value(std::string_view name) const {
    auto it = extra.find(name);
    return it == extra.end() ? nullptr : &it->second;
}

// Works in stages: declare, parse, convert, cross-check, then fill the extra map. A failure can
// leave o partly filled, so use it only when the answer is -1.
int ParseCommandLine(int argc, char** argv, AppOptions& o, const std::vector<ExtraOption>& extra) {
    CLI::App cli{"Shuriken Chef " + std::string(ProgramVersion()) + ": drag to aim, release to throw, slice the fruit.",
                 "shuriken-chef"};
    cli.set_version_flag("--version", std::string("shuriken-chef ") + ProgramVersion(), "Print the version and exit");
    cli.get_formatter()->column_width(34);
    // Values are taken as text and checked below, so every message is ours and exact.
    std::string frames, fixedDt, seed, window, screenshotFrame, checkDir;
    cli.add_flag("--headless", o.headless, "No window, no sound device, no graphics calls; fixed frame time");
    cli.add_option("--frames", frames, "Stop after N frames (default: run until quit)")->type_name("N");
    cli.add_option("--fixed-dt", fixedDt,
                   "Seconds per frame when headless, replaying --input or given; a window then steps by it too "
                   "(default: 1/60; live play in a window follows the clock)")
        ->type_name("SECONDS");
    cli.add_option("--seed", seed, "Seed of the random source (default: 1)")->type_name("N");
    cli.add_option("--content", o.content, "Content folder (default: " + std::string(SC_CONTENT_DIR) + ")")->type_name("DIR");
    cli.add_option("--data-dir", o.dataDir,
                   "Folder of the stored settings (default: $XDG_DATA_HOME/shuriken-chef, else "
                   "~/.local/share/shuriken-chef)")
        ->type_name("DIR");
    cli.add_option("--report", o.report, "Write a JSON report of the run to FILE at exit (default: none)")->type_name("FILE");
    cli.add_option("--input", o.input, "Play pointer and key events from a replay FILE (default: live input)")->type_name("FILE");
    cli.add_option("--record-input", o.recordInput, "Record the live pointer and key events to a replay FILE (default: none)")
        ->type_name("FILE");
    cli.add_option("--screenshot", o.screenshot,
                   "Write a PNG of a frame (see --screenshot-frame) to FILE; renders offscreen when there is no display "
                   "(default: none)")
        ->type_name("FILE");
    cli.add_option("--screenshot-frame", screenshotFrame,
                   "Frame of the screenshot, from 0 (default: the last of --frames, else the first); a list "
                   "N,N,... writes one PNG per frame, FILE with -N before its extension")
        ->type_name("N[,N...]");
    cli.add_option("--window", window, "Window size (default: 720x1280)")->type_name("WxH");
    cli.add_flag("--offscreen", o.offscreen, "Render without a display, through the offscreen driver");
    cli.add_flag("--mute", o.mute, "No sound output; sound sources still advance");
    // The folder is optional, so checkDir can be empty although the option was given; further down
    // count() tells the two cases apart.
    auto* check = cli.add_option("--check-content", checkDir,
                                 "Load every scene, template and asset under DIR (default: the content folder), "
                                 "print every error, exit 1 if any")
                      ->type_name("[DIR]")
                      ->expected(0, 1);
    cli.add_option("--dump-schema", o.dumpSchema,
                   "Write the class reference (content-classes.md) and the JSON Schema of content "
                   "(content.schema.json) to DIR, then exit")
        ->type_name("DIR");
    // Sized once, before the loop: each add_option binds a reference to its element, and growing
    // the vector later would leave those references dangling. The slot of a flag stays unused.
    std::vector<std::string> extraValues(extra.size());
    std::vector<CLI::Option*> extraOptions;
    for (std::size_t i = 0; i < extra.size(); ++i) {
        const ExtraOption& e = extra[i];
        const std::string help = e.help + (e.defaultValue.empty() ? "" : " (default: " + e.defaultValue + ")");
        extraOptions.push_back(e.valueKind.empty() ? cli.add_flag(e.name, help)
                                                   : cli.add_option(e.name, extraValues[i], help)->type_name(e.valueKind));
    }
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version, with code 0. exit prints the help, version
        // or error text, and any other code becomes kExitUsage.
        const int code = cli.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }

    try {
        if (!frames.empty())
            o.frames = ParseWhole<long long>("--frames", frames, 0, std::numeric_limits<long long>::max(), "a number of frames");
        if (!fixedDt.empty()) o.fixedDt = ParseSeconds("--fixed-dt", fixedDt, 1.0);
        // A replay repeats only if its frames have the same length each time, so --input alone
        // turns the fixed step on, with the default frame time.
        o.fixedStep = !fixedDt.empty() || !o.input.empty();
        if (!seed.empty())
            o.seed = ParseWhole<std::uint64_t>("--seed", seed, 0, std::numeric_limits<std::uint64_t>::max(), "a whole number");
        if (!screenshotFrame.empty()) {
            // For "10,20" the first comma is at 2 and gives "10"; from becomes 3, no comma
            // follows, and the rest "20" ends the loop. A trailing comma leaves an empty last
            // piece, which ParseWhole refuses.
            std::size_t from = 0;
            for (;;) {
                const std::size_t comma = screenshotFrame.find(',', from);
                const long long f = ParseWhole<long long>("--screenshot-frame", screenshotFrame.substr(from, comma - from), 0,
                                                          std::numeric_limits<long long>::max(), "a frame number");
                // Ascending order also makes back() the largest frame, which the check against
                // --frames below relies on.
                if (!o.screenshotFrames.empty() && f <= o.screenshotFrames.back())
                    throw UsageError{"--screenshot-frame: frames must ascend without repeats, got " +
                                     std::to_string(f) + " after " + std::to_string(o.screenshotFrames.back())};
                o.screenshotFrames.push_back(f);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        }
        if (!window.empty()) ParseWindow(window, o);
        if (check->count() > 0) o.checkContent = checkDir;

        if (o.headless && !o.screenshot.empty())
            throw UsageError{"--screenshot: a headless run draws nothing; leave out --headless (without a display the "
                             "frame is rendered offscreen)"};
        if (o.headless && o.offscreen) throw UsageError{"--offscreen renders, --headless does not: choose one"};
        // Points at an option in use that drives the pointer itself, or stays null. It conflicts
        // with --input, and it gives a headless run something to record.
        const ExtraOption* bot = nullptr;
        for (std::size_t i = 0; i < extra.size(); ++i)
            if (extra[i].suppliesInput && extraOptions[i]->count() > 0) bot = &extra[i];
        for (std::size_t i = 0; i < extra.size(); ++i) {
            if (extra[i].needs.empty() || extraOptions[i]->count() == 0) continue;
            // The lookup covers built-in options as well as extra ones. An unknown name answers
            // null and counts as not given.
            const CLI::Option* needed = cli.get_option_no_throw(extra[i].needs);
            if (!needed || needed->count() == 0)
                throw UsageError{extra[i].name + ": needs " + extra[i].needs};
        }
        if (bot && !o.input.empty())
            throw UsageError{bot->name + " and --input both drive the pointer: give only one"};
        if (o.headless && !o.recordInput.empty() && o.input.empty() && !bot)
            throw UsageError{"--record-input: a headless run has no live pointer or keys to record; run in a window, "
                             "or add --input FILE to record a replayed run"};
        if (!o.screenshotFrames.empty() && o.screenshot.empty())
            throw UsageError{"--screenshot-frame: needs --screenshot FILE"};
        // Frames count from 0, so a run of 60 ends with frame 59 and asking for frame 60 is
        // refused. Without a limit any frame may be reached.
        if (o.frames >= 0 && !o.screenshotFrames.empty() && o.screenshotFrames.back() >= o.frames)
            throw UsageError{"--screenshot-frame: frame " + std::to_string(o.screenshotFrames.back()) +
                             " is never reached in a run of " + std::to_string(o.frames) + " frames (frames count from 0)"};
        // Tested now so that a wrong path stops the program at once, not after a whole run.
        if (!o.report.empty()) CheckWritable("--report", o.report);
        if (!o.screenshot.empty()) CheckWritable("--screenshot", o.screenshot);
        if (!o.recordInput.empty()) CheckWritable("--record-input", o.recordInput);
    } catch (const UsageError& e) {
        std::cerr << "shuriken-chef: " << e.message << "\nRun with --help for the options.\n";
        return kExitUsage;
    }
    // Filled once the checks have passed, with an entry for each extra option whether given or
    // not.
    for (std::size_t i = 0; i < extra.size(); ++i) {
        const ExtraOption& e = extra[i];
        // A flag is stored as the text "true" when given, else as its default, or "false" when it
        // has none, which suits AppOptions::Flag.
        if (e.valueKind.empty()) o.extra[e.name] = extraOptions[i]->count() > 0 ? "true" : (e.defaultValue.empty() ? "false" : e.defaultValue);
        else o.extra[e.name] = extraOptions[i]->count() > 0 ? extraValues[i] : e.defaultValue;
    }
    // Also covers an explicitly empty --content. Whether the folder exists is not tested here but
    // when the application starts.
    if (o.content.empty()) o.content = SC_CONTENT_DIR;
    return -1;
}

}  // namespace platform
