#pragma once
// A multipart/form-data body (RFC 7578): text fields and file parts in the order they were added,
// between boundaries drawn at random so that no part's bytes can end the body early. Values are
// sent as given (UTF-8); names and file names have quotes and line breaks replaced, so a field
// cannot add headers of its own. Plain value; any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

class MultipartForm {
public:
    MultipartForm();

    void addField(const std::string& name, const std::string& value);
    void addFile(const std::string& name, const std::string& fileName, const std::string& contentType,
                 std::string bytes);

    // "multipart/form-data; boundary=..."
    std::string contentType() const;
    std::string body() const;
    const std::string& boundary() const { return m_boundary; }

private:
    struct Part {
        std::string name;
        std::string fileName; // empty for a text field
        std::string contentType;
        std::string bytes;
        bool isFile = false;
    };
    std::string m_boundary;
    std::vector<Part> m_parts;
};

} // namespace pf
