#pragma once
// The program's command line. Every value is checked here, so a run never starts on a value
// it cannot honour: a malformed or out-of-range value is one message naming the option,
// what it expects and what it got, and exit code 2.
//
// A program adds its own options (the game's --dev, say) as ExtraOptions; their values land
// in AppOptions::extra and are read with Flag() / Value():
//     const std::vector<platform::ExtraOption> kOptions = {
//         {"--dev", "", "Show the developer panels"},
//         {"--autoplay", "N", "Let the bot play N levels", "0"}};
//     ParseCommandLine(argc, argv, options, kOptions);
//     if (options.Flag("--dev")) ...       // or Application::Current()->options().Flag("--dev")
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Exit codes of the program.
enum ExitCode : int {
    kExitOk = 0,
    kExitContentErrors = 1,  // --check-content found errors
    kExitUsage = 2,          // bad command line, or no display for a windowed run
    kExitStartFailed = 3,    // the start could not be made (content, replay file, ...)
    kExitOutputFailed = 4,   // the run ended, but a --screenshot or --report was not written
};

struct ExtraOption {
    std::string name;          // "--dev"
    std::string valueKind;     // empty for a flag; else shown in --help ("N", "FILE", ...)
    std::string help;
    std::string defaultValue;  // shown in --help, and the value when the option is absent
    // Given, it makes the program its own pointer (a bot): --record-input then has something
    // to record in a headless run too, and --input would fight it (refused).
    bool suppliesInput = false;
    // Another option this one only makes sense with ("--autoplay"): given without it, the
    // command line is refused ("--autoplay-levels: needs --autoplay"). Empty: none.
    std::string needs;
};

struct AppOptions {
    bool headless = false;
    bool offscreen = false;         // render through the offscreen driver, no display needed
    long long frames = -1;          // stop after this many frames; -1 runs until quit
    double fixedDt = 1.0 / 60.0;    // real seconds per frame when headless or fixedStep
    bool fixedStep = false;         // a windowed run steps by fixedDt too (--input or --fixed-dt given)
    std::uint64_t seed = 1;
    std::string content;            // content root; default SC_CONTENT_DIR
    std::optional<std::string> dataDir;
    std::string report;             // JSON report written at exit
    std::string input, recordInput; // replay file to play / to write
    std::string screenshot;
    // --screenshot-frame N[,N...]: the frames to picture, ascending, no repeats; empty = the
    // last of --frames (else the first). With more than one, each goes to ScreenshotFile(frame).
    std::vector<long long> screenshotFrames;
    int windowWidth = 720, windowHeight = 1280;
    bool mute = false;
    std::optional<std::string> checkContent;  // --check-content [DIR]: "" = the content folder
    std::string dumpSchema;                   // --dump-schema DIR

    // Where the picture of `frame` goes: `screenshot` itself for a single frame, else
    // `screenshot` with "-<frame>" before its extension (shot.png -> shot-120.png).
    [[nodiscard]] std::string ScreenshotFile(long long frame) const;

    // The program's own options (ExtraOption), by name: "true" for a flag that was given.
    std::map<std::string, std::string, std::less<>> extra;
    [[nodiscard]] bool Flag(std::string_view name) const;
    // The option's value (its default when absent), or null for an option nobody declared.
    [[nodiscard]] const std::string* Value(std::string_view name) const;
};

// Parses argv into `options`. Answers an exit code to stop with at once (0 after --help or
// --version, kExitUsage after a bad option, with its message printed), or -1 to run.
int ParseCommandLine(int argc, char** argv, AppOptions& options, const std::vector<ExtraOption>& extra = {});

// The program's version ("0.1.0").
[[nodiscard]] const char* ProgramVersion();

}  // namespace platform
