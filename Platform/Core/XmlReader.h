#pragma once
// The one way an XML document from outside reaches libxml2: the event reader (pf::XmlParser), property
// lists and the ads' VAST documents all read through it, each under the same bounds.
//
// Before the parse: no more than maxBytes (never more than kMaxDocumentBytes, the one size bound, in
// front of libxml2's own limits, which are lifted), converted to UTF-8 whole (iconv) from whatever
// encoding the document is in, as libxml2's own read would take it (a byte order mark, UTF-16 or UTF-32
// by the layout of its first characters, else the XML declaration at the start, else UTF-8), so that
// everything after looks at the text parsed: a byte that begins no character of its encoding is refused
// there, naming its line; an encoding this system has no converter for is refused, naming it, as is an
// encoding named anywhere in the prolog but that declaration. Then no start tag with more than
// maxAttributesPerElement attributes (libxml2 checks each attribute of an element against those before
// it, so its time grows with their square).
// During the parse: no network, entities never substituted and nothing outside loaded; a document whose
// DOCTYPE has an internal subset is refused as soon as the subset opens (attribute defaults and entities
// are declared there, and neither shows in the raw text: one empty element given 160,000 attributes
// by default costs half a minute), and the parse stops past maxDepth levels of elements.
// Free of state; any thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/Error.h"

struct _xmlDoc;
struct _xmlSAXHandler;

namespace pf {

class XmlReader {
public:
    static constexpr const char* kErrorDomain = "pf.xml";
    // A bound passed is kErrorTooLarge (bytes, attributes of an element, levels of elements).
    // kErrorNotUtf8: an encoding not read (no converter, or named where it is never read); kErrorNotInEncoding: bytes
    // that are no text of the encoding read.
    static constexpr int kErrorMalformed = 1, kErrorTooLarge = 2, kErrorInternalSubset = 3, kErrorNotUtf8 = 4,
                         kErrorNotInEncoding = 5;
    // As large as a fetched document may be (16 MB, 16,777,216 bytes), and as large as any one text,
    // comment or CDATA node in it.
    static constexpr std::size_t kMaxDocumentBytes = 16u * 1024 * 1024;
    // libxml2's own limit on the levels of elements of a tree it builds.
    static constexpr std::size_t kMaxDepth = 256;
    static constexpr std::size_t kMaxAttributesPerElement = 256;

    struct Limits {
        std::size_t maxBytes = kMaxDocumentBytes;
        std::size_t maxDepth = kMaxDepth;
        std::size_t maxAttributesPerElement = kMaxAttributesPerElement;
    };

    struct DocumentFree {
        void operator()(_xmlDoc* document) const;
    };
    using Document = std::unique_ptr<_xmlDoc, DocumentFree>;

    struct Options {
        Limits limits;
        // A document that is not well formed, or nests too deep, still gives the tree read up to its
        // fault (any other refusal gives nothing).
        bool recover = false;
        // libxml2's complaints go to its error handler of this thread (else they are dropped).
        bool reportErrors = false;
        // The callbacks (a SAX2 handler); none builds libxml2's tree, which the result then holds.
        const _xmlSAXHandler* handler = nullptr;
        // What the callbacks get back from owner(context).
        void* owner = nullptr;
    };

    struct Result {
        // The tree, when no handler was given and the document was read whole (or, with recover, up to
        // its fault).
        Document document;
        // Why the document was not read whole: a bound passed, an internal subset, an encoding not read, a stop,
        // or the parser's own complaint.
        std::optional<Error> error;
    };

    static Result read(std::string_view data, const Options& options);
    // For a callback of a read: the owner its options named.
    static void* owner(void* context);
    // For a callback of a read: ends the parse, which answers why.
    static void stop(void* context, Error why);

    // Whether no start tag in the raw text carries more than bound attributes; one pass over the text.
    static bool attributesWithinBound(std::string_view data, std::size_t bound = kMaxAttributesPerElement);
};

} // namespace pf
