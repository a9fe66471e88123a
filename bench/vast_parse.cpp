// VAST parsing on a large wrapper-free document, against plain libxml2 parsing of the same bytes: the
// parser's well-formedness check (one parse, like the reference); one query on a model holding the
// document, parsed already; and what a player does with one ad: the model made from the document
// (its one parse) and every accessor read once. The last two do more than the reference (the
// queries and their answers): their difference from it is that work.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <string>
#include <vector>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTXMLUtil.h"

namespace {

// One ad with many creatives, each with its tracking events and media files (about 400 KB).
std::vector<std::uint8_t> largeVast() {
    std::string xml = "<VAST version=\"2.0\"><Ad id=\"big\"><InLine><AdSystem>bench</AdSystem>";
    for (int i = 0; i < 40; ++i)
        xml += "<Impression id=\"i" + std::to_string(i) + "\"><![CDATA[http://t.example/imp/" + std::to_string(i) +
               "?a=1|2]]></Impression>";
    xml += "<Creatives>";
    for (int c = 0; c < 200; ++c) {
        xml += "<Creative><Linear><Duration>00:00:30</Duration><TrackingEvents>";
        for (const char* e : {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "pause", "resume"})
            xml += std::string("<Tracking event=\"") + e + "\">http://t.example/" + e + "/" + std::to_string(c) +
                   "</Tracking>";
        xml += "</TrackingEvents><VideoClicks><ClickThrough>http://click.example/" + std::to_string(c) +
               "</ClickThrough></VideoClicks><MediaFiles>";
        for (int m = 0; m < 4; ++m)
            xml += "<MediaFile delivery=\"progressive\" type=\"video/mp4\" bitrate=\"" + std::to_string(300 * (m + 1)) +
                   "\" width=\"" + std::to_string(320 * (m + 1)) + "\" height=\"" + std::to_string(180 * (m + 1)) +
                   "\" scalable=\"true\"><![CDATA[ http://m.example/" + std::to_string(c) + "/" + std::to_string(m) +
                   ".mp4 ]]></MediaFile>";
        xml += "</MediaFiles></Linear></Creative>";
    }
    xml += "</Creatives></InLine></Ad></VAST>";
    return {xml.begin(), xml.end()};
}

const std::vector<std::uint8_t>& document() {
    static const auto doc = largeVast();
    return doc;
}

void BM_PlainLibxml2Parse(benchmark::State& state) {
    const auto& doc = document();
    for (auto _ : state) {
        xmlDocPtr parsed = xmlReadMemory(reinterpret_cast<const char*>(doc.data()), static_cast<int>(doc.size()), "",
                                         nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(parsed);
        xmlFreeDoc(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_PlainLibxml2Parse);

void BM_VastSyntaxCheck(benchmark::State& state) {
    const auto& doc = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(vastXmlValidateSyntax(doc));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_VastSyntaxCheck);

void BM_VastMediaFiles(benchmark::State& state) {
    Y4QXVASTModel model;
    model.addVASTDocument(document());
    for (auto _ : state)
        benchmark::DoNotOptimize(model.mediaFiles());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_VastMediaFiles);

// What a player does with one ad: the model made (the document parsed once) and every accessor read.
void BM_VastPlayerReads(benchmark::State& state) {
    const auto& doc = document();
    for (auto _ : state) {
        Y4QXVASTModel model;
        model.addVASTDocument(doc);
        benchmark::DoNotOptimize(model.trackingEvents());
        benchmark::DoNotOptimize(model.impressions());
        benchmark::DoNotOptimize(model.errors());
        benchmark::DoNotOptimize(model.clickThrough());
        benchmark::DoNotOptimize(model.clickTracking());
        benchmark::DoNotOptimize(model.mediaFiles());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_VastPlayerReads);

} // namespace
