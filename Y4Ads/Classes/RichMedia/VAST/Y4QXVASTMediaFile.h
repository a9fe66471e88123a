#pragma once
// One MediaFile of a VAST ad (or of a gallery video): its attributes read as the VAST text gives
// them, and its URL. Immutable once made; any thread.
#include <optional>
#include <string>

class Y4QXVASTMediaFile {
public:
    using OptString = std::optional<std::string>;

    // Ten texts, any of them missing: integers read from their leading digits (0 without),
    // booleans as "yes" for Y, y, T, t or 1-9 after blanks and leading zeros; scalable defaults to
    // yes, maintainAspectRatio to no. The last is the URL text, taken as it stands.
    Y4QXVASTMediaFile(const OptString& id, const OptString& delivery, const OptString& type, const OptString& bitrate,
                      const OptString& width, const OptString& height, const OptString& scalable,
                      const OptString& maintainAspectRatio, const OptString& apiFramework, const OptString& url);

    const OptString& id_() const { return m_id; }
    const OptString& delivery() const { return m_delivery; }
    const OptString& type() const { return m_type; }
    int bitrate() const { return m_bitrate; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool scalable() const { return m_scalable; }
    bool maintainAspectRatio() const { return m_maintainAspectRatio; }
    const OptString& apiFramework() const { return m_apiFramework; }
    const OptString& url() const { return m_url; }

    // The platform's usual text-to-number readings.
    static int intValue(const std::string& text);
    static bool boolValue(const std::string& text);

private:
    OptString m_id;
    OptString m_delivery;
    OptString m_type;
    int m_bitrate = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_scalable = true;
    bool m_maintainAspectRatio = false;
    OptString m_apiFramework;
    OptString m_url;
};
