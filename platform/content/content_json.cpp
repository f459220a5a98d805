/*
 * Builds a JSON document from the library's SAX events instead of letting the library assemble it.
 * A stack of the open containers decides where each value goes, and the same stack gives the JSON
 * path when something fails. Failures found during parsing are thrown as ContentError straight
 * through the parser, and ParseContentJson wraps other exceptions before it hands over the
 * finished root.
 */
#include "platform/content/content_json.h"

#include <vector>

#include "platform/reflect/field_codec.h"

namespace platform {
namespace {

using nlohmann::json;

// Builds the document from parser events while it knows where it is, so an error can name
// its JSON location.
class ContentSax {
public:
    // Text and file name are borrowed, not copied, so both must outlive this object.
    ContentSax(std::string_view text, const std::string& file) : m_text(text), m_file(file) {}

    json TakeResult() { return std::move(m_root); }

    bool null() { return Put(json(nullptr)); }
    bool boolean(bool v) { return Put(json(v)); }
    bool number_integer(json::number_integer_t v) { return Put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(json(v)); }
    bool string(json::string_t& v) { return Put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(json::object(), false); }
    bool start_array(std::size_t) { return Open(json::array(), true); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t& k) {
        Frame& f = m_stack.back();
        // The key is stored before the duplicate test so that the location includes it:
        // {"a":1,"a":2} fails at /a. Slot uses the same stored key for the value that follows.
        f.key = k;
        if (f.container->contains(k)) Fail("the key \"" + k + "\" appears twice in this object");
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const json::exception& e) {
        std::string what = DescribeJsonError(e);
        // "parse error at line 1, column 27: syntax error while parsing ..." names a position we
        // give ourselves.
        if (const auto colon = what.find(": "); what.rfind("parse error", 0) == 0 && colon != std::string::npos)
            what = what.substr(colon + 2);
        // Error 406 is the library's number overflow. "number overflow parsing '1e999'" becomes
        // "the number '1e999' is beyond the range of numbers".
        if (e.id == 406) what = what.replace(0, std::string_view("number overflow parsing").size(), "the number") +
                                " is beyond the range of numbers";
        else what = "malformed JSON: " + what;
        Fail(what, position);
    }

private:
    // The container pointer leads into the tree under m_root. It stays valid because a parent
    // gains no elements while one of its children is open.
    struct Frame {
        json* container;
        bool isArray;
        std::string key;
    };

    bool Put(json&& v) {
        Slot() = std::move(v);
        return true;
    }
    bool Open(json&& container, bool isArray) {
        // Tested before the push: with 256 containers open, opening one more fails.
        if (static_cast<int>(m_stack.size()) >= kMaxContentDepth)
            Fail("nested deeper than " + std::to_string(kMaxContentDepth) + " levels");
        // The slot must be taken while the parent is still on top of the stack; after the push,
        // Slot would point inside the new container.
        json& slot = Slot();
        slot = std::move(container);
        m_stack.push_back({&slot, isArray, {}});
        return true;
    }
    bool Close() {
        m_stack.pop_back();
        return true;
    }
    // Where the next value goes.
    json& Slot() {
        if (m_stack.empty()) return m_root;
        Frame& f = m_stack.back();
        // In an array each call appends a null placeholder to be overwritten, so Slot may be
        // called just once per value.
        if (f.isArray) {
            f.container->push_back(nullptr);
            return f.container->back();
        }
        return (*f.container)[f.key];
    }

    std::string Location() const {
        std::string s;
        constexpr std::size_t kShown = 12;  // a path through hundreds of levels is noise
        for (std::size_t i = 0; i < m_stack.size(); ++i) {
            if (i == kShown) {
                s += "/...";
                break;
            }
            const Frame& f = m_stack[i];
            if (f.isArray) {
                // Inside a deeper container the index is that container's; else the next one.
                const std::size_t n = f.container->size();
                // For [10, [20, followed by an error, the outer array holds two elements and gives
                // 1, and the inner one holds one element and gives 1 for the value to come: /1/1.
                s += "/" + std::to_string(i + 1 < m_stack.size() ? n - 1 : n);
            } else if (!f.key.empty() || i + 1 < m_stack.size()) {
                s += "/" + f.key;
            }
        }
        return s.empty() ? "/" : s;
    }

    [[noreturn]] void Fail(const std::string& what, std::size_t position = std::string::npos) const {
        std::string where = Location();
        if (position != std::string::npos) {
            const std::size_t end = std::min(position, m_text.size());
            std::size_t line = 1, lineStart = 0;
            for (std::size_t i = 0; i < end; ++i)
                if (m_text[i] == '\n') {
                    ++line;
                    lineStart = i + 1;
                }
            where += " (line " + std::to_string(line) + ", column " + std::to_string(end - lineStart + (end < position ? 1 : 0)) + ")";
        }
        throw ContentError(m_file + ": at " + where + ": " + what);
    }

    std::string_view m_text;
    const std::string& m_file;
    json m_root;
    std::vector<Frame> m_stack;
};

}  // namespace

std::string DescribeJsonError(const std::exception& error) {
    std::string what = error.what();
    if (what.rfind("[json.exception.", 0) == 0)
        if (const auto close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
    return what;
}

json ParseContentJson(std::string_view text, const std::string& file) {
    ContentSax sax(text, file);
    try {
        // The result can be ignored because parse_error throws instead of returning false.
        // ContentErrors pass through unchanged, since they already carry a location.
        json::sax_parse(text, &sax, json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/true);
    } catch (const ContentError&) {
        throw;
    } catch (const std::exception& e) {
        throw ContentError(file + ": malformed JSON: " + DescribeJsonError(e));
    }
    return sax.TakeResult();
}

}  // namespace platform
