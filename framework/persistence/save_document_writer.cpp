#include "framework/persistence/save_document_writer.h"

namespace {
// Room reserved up front: a document of a few components and a key of a usual length.
constexpr std::size_t kInitialText = 4096;
constexpr std::size_t kInitialKey = 64;
// The member and field indents of the document (an indent of 2 per level).
constexpr const char* kEntryIndent = "\n  ";
constexpr unsigned kFieldIndent = 4;
}  // namespace

// Appends what the printer writes to the writer's text.
class SaveDocumentWriter::Output final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit Output(std::string& text) : m_text(text) {}
    void write_character(char c) override { m_text.push_back(c); }
    void write_characters(const char* s, std::size_t length) override { m_text.append(s, length); }

private:
    std::string& m_text;
};

SaveDocumentWriter::SaveDocumentWriter()
    : m_output(std::make_shared<Output>(m_text)),
      m_printer(m_output, ' ', nlohmann::json::error_handler_t::replace),
      m_key(std::string()) {
    m_text.reserve(kInitialText);
    m_key.get_ref<std::string&>().reserve(kInitialKey);
}

SaveDocumentWriter::~SaveDocumentWriter() = default;

void SaveDocumentWriter::Begin() {
    m_text.clear();
    m_entries = 0;
    m_fields = 0;
}

void SaveDocumentWriter::Key(std::string_view key) {
    m_key.get_ref<std::string&>().assign(key.data(), key.size());
    m_printer.dump(m_key, true, false, 2, 0);
    m_text.append(": ");
}

void SaveDocumentWriter::BeginEntry(std::string_view guid) {
    m_text.append(m_entries == 0 ? "{" : ",");
    m_text.append(kEntryIndent);
    Key(guid);
    ++m_entries;
    m_fields = 0;
}

void SaveDocumentWriter::Field(std::string_view name, const nlohmann::json& value) {
    m_text.append(m_fields == 0 ? "{\n    " : ",\n    ");
    Key(name);
    m_printer.dump(value, true, false, 2, kFieldIndent);
    ++m_fields;
}

void SaveDocumentWriter::EndEntry() {
    m_text.append(m_fields == 0 ? "{}" : "\n  }");
}

std::string_view SaveDocumentWriter::End() {
    m_text.append(m_entries == 0 ? "{}" : "\n}");
    return m_text;
}
