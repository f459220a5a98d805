// Every class declared for reflection in the program's code is listed in its module, so
// content can name it and the catalogue finds it.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "game/game_module.h"
#include "platform/reflect/module.h"

namespace {
namespace fs = std::filesystem;

bool IsRegistered(const platform::TypeInfo& type) {
    for (const platform::Module* m : platform::ModuleRegistry::All())
        for (const platform::TypeInfo* t : m->types())
            if (t == &type) return true;
    return false;
}

// The program's own code, not tests, benchmarks or tools.
bool InProgramCode(std::string_view file) {
    for (const char* dir : {"platform/", "framework/", "game/", "unified_renderer/", "haptics/"})
        if (file.find(dir) != std::string_view::npos && file.find("tests/") == std::string_view::npos) return true;
    return false;
}

TEST(Registration, EveryDeclaredClassOfTheProgramIsInAModule) {
    RegisterGameModules();
    // Classes linked into this program, as declared.
    for (const platform::ClassDeclaration* d : platform::ClassDeclaration::All()) {
        if (!InProgramCode(d->file)) continue;
        EXPECT_TRUE(IsRegistered(d->type())) << platform::ModuleRegistry::DescribeUnregistered(d->name);
    }
    // And every declaration in the sources, linked or not (an unregistered class whose code
    // nothing calls is not linked at all).
    const fs::path root = fs::path(SC_CONTENT_DIR).parent_path();
    const std::regex decl(R"(KESTREL_CLASS\((\w+),)");
    int seen = 0;
    for (const char* dir : {"platform", "framework", "game", "unified_renderer", "haptics"}) {
        if (!fs::is_directory(root / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), decl); it != std::sregex_iterator(); ++it) {
                const std::string name = (*it)[1];
                const std::size_t lineStart = text.rfind('\n', static_cast<std::size_t>(it->position())) + 1;
                const std::string before = text.substr(lineStart, static_cast<std::size_t>(it->position()) - lineStart);
                if (name == "Self" || before.find("//") != std::string::npos) continue;  // the macro itself, examples
                ++seen;
                const platform::TypeInfo* t = platform::ModuleRegistry::FindType(name);
                bool found = t != nullptr;
                if (!found)  // the simple name may be shared: look for the class itself
                    for (const platform::ClassDeclaration* d : platform::ClassDeclaration::All())
                        found = found || (d->name == name && IsRegistered(d->type()));
                EXPECT_TRUE(found) << "class " << name << " (" << fs::relative(entry.path(), root).string()
                                   << ") is not registered in its module";
            }
        }
    }
    EXPECT_GT(seen, 50);
}

}  // namespace
