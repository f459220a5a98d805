// The replay file: parsing never crashes, and whatever parses is written back by
// FormatReplayLine into lines that parse to the very same events.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/input/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const platform::ReplayParseResult parsed = platform::ParseReplay(text, "fuzz.txt");
    if (!parsed.ok()) {
        if (!parsed.events.empty()) fuzzsupport::Broken("a rejected replay kept events");
        return 0;
    }
    std::string written;
    for (const auto& e : parsed.events) written += platform::FormatReplayLine(e) + "\n";
    const platform::ReplayParseResult again = platform::ParseReplay(written, "written.txt");
    if (!again.ok()) fuzzsupport::Broken("written replay does not parse: " + again.error);
    if (again.events.size() != parsed.events.size()) fuzzsupport::Broken("written replay has other events");
    for (std::size_t i = 0; i < again.events.size(); ++i) {
        const auto& a = parsed.events[i];
        const auto& b = again.events[i];
        if (a.frame != b.frame || !(a.event == b.event))
            fuzzsupport::Broken("event " + std::to_string(i) + " reads back as " + platform::FormatReplayLine(b) +
                                " instead of " + platform::FormatReplayLine(a));
    }
    // The file reader takes the same text through its own path.
    const auto& path = fuzzsupport::WriteScratch(".txt", data, size);
    const platform::ReplayParseResult read = platform::ReadReplay(path);
    if (read.ok() != parsed.ok() || read.events.size() != parsed.events.size())
        fuzzsupport::Broken("the file reader and the text parser disagree");
    return 0;
}
