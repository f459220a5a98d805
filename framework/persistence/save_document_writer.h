#pragma once
// SaveDocumentWriter: writes the save document as indented JSON straight into a text it
// keeps, instead of building a JSON tree and printing it. The text, the key buffer and the
// printer live as long as the writer, so once they have reached the document's size a save
// whose fields are numbers or booleans allocates nothing (a text, list or record field
// still costs what its codec allocates to produce the value).
//
// The output is byte for byte what the JSON library prints for the same document with an
// indent of 2: `{}` when empty, members in the order written, text that is not valid UTF-8
// with U+FFFD in place of its bad bytes, NaN and infinities as null.
//
//     writer.Begin();
//     writer.BeginEntry("guid-1");
//     writer.Field("coins", 12);
//     writer.EndEntry();
//     std::string_view text = writer.End();
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class SaveDocumentWriter {
public:
    SaveDocumentWriter();
    ~SaveDocumentWriter();
    SaveDocumentWriter(const SaveDocumentWriter&) = delete;
    SaveDocumentWriter& operator=(const SaveDocumentWriter&) = delete;

    // Starts a new, empty document (the previous text is overwritten in place).
    void Begin();
    // Opens the member `guid` of the document; its fields follow.
    void BeginEntry(std::string_view guid);
    // Adds one field to the open member. The caller writes each name once per member.
    void Field(std::string_view name, const nlohmann::json& value);
    // Closes the open member.
    void EndEntry();
    // Closes the document; the view stays valid until the next Begin.
    [[nodiscard]] std::string_view End();

private:
    void Key(std::string_view key);

    class Output;
    std::string m_text;
    std::shared_ptr<Output> m_output;
    nlohmann::detail::serializer<nlohmann::json> m_printer;
    nlohmann::json m_key;  // a text value reused for every key, so keys are escaped alike
    int m_entries = 0;
    int m_fields = 0;
};
